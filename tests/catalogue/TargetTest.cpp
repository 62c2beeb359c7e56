// Catalogue targets: inline URLs, the targets file and a profile's "targets" read back what they say.
#include "catalogue/Target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestPaths.h"
#include "convert/Profile.h"

namespace rowcaster::catalogue {
namespace {

using iso2709::Encoding;

TEST(Target, UrlsGiveEverySetting) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* database;
    Protocol protocol;
    Syntax syntax;
    const char* esn;
    Encoding charset;
  };
  const Case cases[] = {
      {"z3950://opac.example.cn:2100/UNIMARC", "opac.example.cn", 2100, "UNIMARC", Protocol::Z3950, Syntax::Unimarc, "F",
       Encoding::Utf8},
      {"z3950://10.0.0.1/cnmarc?syntax=unimarc&esn=B&charset=gbk", "10.0.0.1", 210, "cnmarc", Protocol::Z3950,
       Syntax::Unimarc, "B", Encoding::Gbk},
      {"z3950://h:7090/db?charset=GB18030&syntax=marcxml", "h", 7090, "db", Protocol::Z3950, Syntax::MarcXml, "F",
       Encoding::Gb18030},
      {"sru://sru.example.org/sru/books?syntax=marcxml", "sru.example.org", 80, "sru/books", Protocol::Sru,
       Syntax::MarcXml, "F", Encoding::Utf8},
      {"sru://127.0.0.1:9999/Default", "127.0.0.1", 9999, "Default", Protocol::Sru, Syntax::Unimarc, "F", Encoding::Utf8},
  };
  for (const Case& c : cases) {
    const TargetRead read = ParseTargetUrl(c.url);
    ASSERT_TRUE(read.target) << c.url;
    const Target& t = *read.target;
    EXPECT_EQ(t.host, c.host) << c.url;
    EXPECT_EQ(t.name, c.host) << "named after the host: " << c.url;
    EXPECT_EQ(t.port, c.port) << c.url;
    EXPECT_EQ(t.database, c.database) << c.url;
    EXPECT_EQ(t.protocol, c.protocol) << c.url;
    EXPECT_EQ(t.syntax, c.syntax) << c.url;
    EXPECT_EQ(t.elementSet, c.esn) << c.url;
    EXPECT_EQ(t.charset, c.charset) << c.url;
    // What TargetUrl writes reads back as the same target.
    const TargetRead again = ParseTargetUrl(TargetUrl(t));
    ASSERT_TRUE(again.target) << TargetUrl(t);
    EXPECT_EQ(*again.target, t) << TargetUrl(t);
  }
}

TEST(Target, LoginAndNameComeFromTheUrlAndThePasswordStaysOutOfItsUrl) {
  const TargetRead read = ParseTargetUrl("z3950://reader:s%40cret@lib.example:210/books?name=NLC");
  ASSERT_TRUE(read.target);
  EXPECT_EQ(read.target->user, "reader");
  EXPECT_EQ(read.target->password, "s@cret");
  EXPECT_EQ(read.target->name, "NLC");
  EXPECT_EQ(TargetUrl(*read.target).find("cret"), std::string::npos);
  EXPECT_EQ(TargetUrl(*read.target).find("reader"), std::string::npos);
}

TEST(Target, TheOwnMarkReadsFromUrlsAndObjectsAndStaysOutOfTheCacheKey) {
  const std::pair<const char*, bool> urls[] = {
      {"z3950://h/db", false},          {"z3950://h/db?own", true},       {"z3950://h/db?own=yes", true},
      {"z3950://h/db?own=TRUE", true},  {"z3950://h/db?own=1", true},     {"z3950://h/db?own=no", false},
      {"z3950://h/db?own=0", false},    {"z3950://h/db?own=false", false},
  };
  for (const auto& [url, own] : urls) {
    const TargetRead read = ParseTargetUrl(url);
    ASSERT_TRUE(read.target) << url;
    EXPECT_EQ(read.target->own, own) << url;
    EXPECT_EQ(TargetUrl(*read.target), TargetUrl(*ParseTargetUrl("z3950://h/db").target)) << url;
  }
  const TargetsRead objects = ParseTargetsJson(R"([{"host": "a", "own": true}, {"host": "b", "own": "yes"}, {"host": "c"}])");
  ASSERT_EQ(objects.targets.size(), 3u);
  EXPECT_TRUE(objects.targets[0].own);
  EXPECT_FALSE(objects.targets[1].own) << "only a JSON true marks it";
  EXPECT_FALSE(objects.targets[2].own);
  EXPECT_EQ(ParseTargetsJson(TargetsJson(objects.targets, 0)).targets, objects.targets);
}

TEST(Target, WrongUrlsSayWhatIsWrong) {
  const std::tuple<const char*, TargetProblem, const char*> cases[] = {
      {"http://h/db", TargetProblem::NotAUrl, "http://h/db"},
      {"opac.example.cn", TargetProblem::NotAUrl, "opac.example.cn"},
      {"z3950://:210/db", TargetProblem::NoHost, ""},
      {"z3950://h:99999/db", TargetProblem::BadPort, "99999"},
      {"z3950://h:0/db", TargetProblem::BadPort, "0"},
      {"z3950://h:x1/db", TargetProblem::BadPort, "x1"},
      {"z3950://h:210", TargetProblem::NoDatabase, ""},
      {"z3950://h/db?syntax=usmarcxml", TargetProblem::BadSyntax, "usmarcxml"},
      {"z3950://h/db?charset=latin1", TargetProblem::BadCharset, "latin1"},
      {"z3950://h/db?format=x", TargetProblem::UnknownKey, "format"},
      {"z3950://h/db?own=perhaps", TargetProblem::BadOwn, "perhaps"},
  };
  for (const auto& [url, problem, value] : cases) {
    const TargetRead read = ParseTargetUrl(url);
    EXPECT_FALSE(read.target) << url;
    EXPECT_EQ(read.problem, problem) << url;
    EXPECT_EQ(read.value, value) << url;
  }
}

TEST(Target, TheTargetsFileReadsUrlsAndObjectsAndTheUsersFileIsFound) {
  const TargetsRead read = ParseTargetsJson(R"({"targets": [
      "z3950://a.example:210/db?name=A&charset=gbk",
      {"name": "B", "protocol": "sru", "host": "b.example", "database": "sru", "syntax": "marcxml"}]})");
  ASSERT_EQ(read.problem, TargetProblem::None);
  ASSERT_EQ(read.targets.size(), 2u);
  EXPECT_EQ(read.targets[0].charset, Encoding::Gbk);
  EXPECT_EQ(read.targets[1].port, 80);
  EXPECT_EQ(read.targets[1].syntax, Syntax::MarcXml);
  const TargetsRead back = ParseTargetsJson(TargetsJson(read.targets, 2));
  EXPECT_EQ(back.targets, read.targets);
  EXPECT_EQ(ResolveTarget("B", read.targets).target->host, "b.example");
  EXPECT_EQ(ResolveTarget("C", read.targets).problem, TargetProblem::UnknownName);
  EXPECT_EQ(ParseTargetsJson("[1]").problem, TargetProblem::NotATarget);
  EXPECT_EQ(ParseTargetsJson("{").problem, TargetProblem::NotJson);
  EXPECT_EQ(ParseTargetsJson(R"([{"host": "h", "port": 70000}])").problem, TargetProblem::BadPort);

  const std::string config = test::TempPath("config");
  std::filesystem::create_directories(config + "/rowcaster");
  std::ofstream(config + "/rowcaster/targets.json") << TargetsJson(read.targets, 2);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(UserTargetsPath(), config + "/rowcaster/targets.json");
  EXPECT_EQ(LoadUserTargets().targets, read.targets);
  old ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(config);
}

TEST(Target, AProfileKeepsItsTargets) {
  convert::Profile p;
  p.targets.push_back(*ParseTargetUrl("z3950://u:pw@a.example:2100/db?name=A&charset=gb18030&esn=B").target);
  p.targets.push_back(*ParseTargetUrl("sru://b.example/sru?syntax=marcxml").target);
  p.copyPriceAlways = true;
  p.checkHoldings = "本馆";
  p.copyByTitle = true;
  p.held = HeldAction::Items;
  std::string error;
  const auto back = convert::ParseProfile(convert::ProfileJson(p), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->targets, p.targets);
  EXPECT_TRUE(back->copyPriceAlways);
  EXPECT_EQ(back->checkHoldings, "本馆");
  EXPECT_TRUE(back->copyByTitle);
  EXPECT_EQ(back->held, HeldAction::Items);
  EXPECT_FALSE(convert::ParseProfile(R"({"format": "rowcaster-profile", "held": "ignore"})", error));
  EXPECT_FALSE(convert::ParseProfile(R"({"format": "rowcaster-profile", "targets": ["ftp://x"]})", error));
  EXPECT_NE(error.find("ftp://x"), std::string::npos) << error;
  const auto none = convert::ParseProfile(R"({"format": "rowcaster-profile"})", error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->targets.empty());
  EXPECT_EQ(none->held, HeldAction::Skip);
  for (const char* key : {"targets", "checkHoldings", "held"})
    EXPECT_EQ(convert::ProfileJson(*none).find(key), std::string::npos) << key << ": older profiles stay as they were";
}

}  // namespace
}  // namespace rowcaster::catalogue
