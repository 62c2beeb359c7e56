#!/usr/bin/env bash
# Copy cataloguing against a real Zebra server on a free loopback port: lookups over Z39.50 (UTF-8
# and GBK records) and SRU, a conversion whose rows the catalogue holds in part (merged records
# read back by yaz-marcdump, rows not found and a wrong title reported), the cache's second run,
# and servers that are down, slow or answer garbage: each costs a bounded time and rows fall back.
set -u
cli="$1"
cat_dir="$2"
. "$(dirname "$0")/lib.sh"
. "$cat_dir/zebra_lib.sh"
trap 'zebra_stop; helpers_stop; rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"

zebra_start "$work/zebra" 300 || { echo "FAIL zebra did not start"; cat "$work/zebra/"*.log; exit 1; }
utf8="z3950://127.0.0.1:$zebra_port/CNUTF8?name=TESTCAT"

# lookup: every ISBN form finds the record; GBK records are read as GBK; SRU gives MARCXML.
lookups=(
  "978-7-5327-0001-1|$utf8|200 1  \$a 星空笔记 \$f 李明著"
  "9787532700011|$utf8|001 CAT000001"
  "7532700011|$utf8|010    \$a 978-7-5327-0001-1 \$d CNY21.00"
  "7-5327-0002-X|$utf8|001 CAT000002"
  "978-7-5327-0001-1|z3950://127.0.0.1:$zebra_port/CNGBK?charset=gbk|200 1  \$a 星空笔记 \$f 李明著"
  "978-7-5327-0001-1|sru://127.0.0.1:$zebra_port/CNUTF8?syntax=marcxml|200 1  \$a 星空笔记 \$f 李明著"
)
for entry in "${lookups[@]}"; do
  IFS='|' read -r isbn url want <<< "$entry"
  got=$("$cli" lookup --target "$url" "$isbn" 2>"$work/lookup.err")
  check "lookup $isbn at ${url%%\?*}" "$(grep -cF "$want" <<< "$got")" 1
done
"$cli" lookup --target "$utf8" 978-7-5327-0999-1 > /dev/null 2>"$work/lookup.err"
check "an ISBN the catalogue lacks: exit 1" "$?" 1
check "and said" "$(grep -c '没有找到' "$work/lookup.err")" 1
gbk_as_utf8=$("$cli" lookup --target "z3950://127.0.0.1:$zebra_port/CNGBK?charset=utf-8" 978-7-5327-0001-1 2>/dev/null)
check "GBK records read as UTF-8 are refused, not garbled" "$(grep -c '星空' <<< "$gbk_as_utf8")" 0

# targets: the user's file lists names and URLs without passwords; --test connects.
mkdir -p "$XDG_CONFIG_HOME/rowcaster"
printf '["z3950://reader:hunter2@127.0.0.1:%s/CNUTF8?name=本馆"]\n' "$zebra_port" > "$XDG_CONFIG_HOME/rowcaster/targets.json"
listed=$("$cli" targets)
check "targets lists the name" "$(cut -f1 <<< "$listed")" "本馆"
check "targets never shows the password" "$(grep -c hunter2 <<< "$listed")" 0
"$cli" targets --test 本馆 > /dev/null
check "targets --test a catalogue that answers" "$?" 0

# A table the catalogue holds in part (books.tsv lists what it holds).
book() { sed -n "${1}p" "$work/zebra/books.tsv"; }
{
  printf 'ISBN,题名,责任者,出版社,出版年,定价\n'
  IFS=$'\t' read -r i t a p y _ <<< "$(book 1)"; printf '%s,%s,%s著,%s,%s,45.00\n' "$i" "$t" "$a" "$p" "$y"
  IFS=$'\t' read -r i t a p y _ <<< "$(book 5)"; printf '%s,%s,%s著,%s,%s,30.00\n' "7532700054" "$t" "$a" "$p" "$y"
  IFS=$'\t' read -r i t a p y _ <<< "$(book 7)"; printf '%s,汉语语法,%s著,%s,%s,28.00\n' "$i" "$a" "$p" "$y"
  IFS=$'\t' read -r i t a p y _ <<< "$(book 3)"; printf '%s,完全不同的一本书,%s著,%s,%s,20.00\n' "$i" "$a" "$p" "$y"
  printf '978-7-5327-0999-1,不在目录里的书,王五著,上海译文出版社,2020,35.00\n'
  printf ',没有书号的书,赵六著,上海译文出版社,2020,12.00\n'
  IFS=$'\t' read -r i t a p y _ <<< "$(book 4)"; printf '%s,%s,%s著,别的出版社,%s,50.00\n' "$i" "$t" "$a" "$y"
} > "$work/table.csv"
convert() {
  "$cli" convert "$work/table.csv" --map-by-name --rules recommended --agency 110001 --now 2026-12-05T23:36:00 \
    --overwrite "$@"
}
start=$(date +%s)
convert --copy-from "$utf8" --report "$work/report.tsv" -o "$work/copied.iso" 2>"$work/convert.err"
check "convert with --copy-from: rows not found are warned, exit 0" "$?" 0
yaz-marcdump -f GBK -t UTF-8 "$work/copied.iso" > "$work/copied.txt" 2>"$work/yaz.err"
check "yaz-marcdump reads every record" "$(grep -c '^001 ' "$work/copied.txt")" 7
check "yaz-marcdump has no complaint" "$(wc -c < "$work/yaz.err")" 0
rec() { awk -v n="$1" 'BEGIN{RS=""} NR==n' "$work/copied.txt"; }
check "row 1: the source's id in 035" "$(rec 1 | grep -c '^035    \$a (TESTCAT)CAT000001$')" 1
check "row 1: 801 twice, ours modifying" "$(rec 1 | grep -c '^801  0 \$a CN \$b CATLIB\|^801  2 \$a CN \$b 110001')" 2
check "row 1: the catalogue's 606 and 330" "$(rec 1 | grep -c '^606 0  \$a 往事 \$x 研究\|^330 ')" 2
check "row 1: the catalogue's price kept" "$(rec 1 | grep -c 'CNY21.00')" 1
check "row 1: the row's holdings" "$(rec 1 | grep -c '^905    \$a 110001')" 1
check "row 1: our id in 001" "$(rec 1 | grep -c '^001 20261205233600')" 1
check "row 2 (ISBN-10, record without price): the row's price" "$(rec 2 | grep -c '^010    \$a 978-7-5327-0005-9 \$d CNY30.00$')" 1
check "row 3: the traditional title fits" "$(rec 3 | grep -c '(TESTCAT)CAT000007')" 1
check "row 4: the wrong title's record is not copied" "$(rec 4 | grep -c '^035 \|CATLIB')" 0
check "row 4: its own title" "$(rec 4 | grep -c '完全不同的一本书')" 1
check "rows 5 and 6: their own records" "$({ rec 5; rec 6; } | grep -c '^035 ')" 0
kinds() { cut -f6 "$work/report.tsv" | grep -c "^$1$"; }
check "report: copied rows" "$(kinds copied-from)" 4
check "report: rows not copied" "$(kinds not-copied)" 3
check "report: the rejected title" "$(grep -c $'copy-rejected\t200 $a\t.*完全不同的一本书' "$work/report.tsv")" 1
check "report: row 7's publisher differs" "$(grep -c $'copy-conflict\t210 $c' "$work/report.tsv")" 1
check "summary names the not copied (未套录到)" "$(grep -c '警告：.*3 行未套录到' "$work/convert.err")" 1
check "summary counts the searches" "$(grep -c '套录：4 行套录到，3 行未套录到（查询 6 次，取自缓存 0 次）' "$work/convert.err")" 1

# By title: the best fitting record is copied, the others said.
printf '题名,责任者,定价\n晨光笔记,陈明著,20.00\n' > "$work/by-title.csv"
"$cli" convert "$work/by-title.csv" --map-by-name --rules recommended --now 2026-12-05T23:36:00 --overwrite \
  --copy-from "$utf8" --copy-by-title --no-lookup-cache -o "$work/by-title.iso" --report "$work/by-title.tsv" 2>/dev/null
check "by title: the record with the same title copied" "$(grep -c $'copied-from\t\t.*CAT000004' "$work/by-title.tsv")" 1
check "by title: the one with a longer title said" "$(grep -c $'copy-alternatives\t\t.*1 条.*CAT000204' "$work/by-title.tsv")" 1

# The second run asks nothing: the cache answers.
convert --copy-from "$utf8" -o "$work/again.iso" 2>"$work/again.err"
check "second run: no search" "$(grep -c '查询 0 次，取自缓存 6 次' "$work/again.err")" 1
check "second run: the same records" "$(cmp -s "$work/copied.iso" "$work/again.iso" && echo same)" same

# Without a catalogue the records are those of a run without copying, byte for byte.
convert -o "$work/plain.iso" 2>/dev/null
convert --copy-from "z3950://127.0.0.1:$(free_port)/CNUTF8?name=DOWN" --no-lookup-cache -o "$work/down.iso" \
  --report "$work/down.tsv" 2>"$work/down.err"
check "server down: rows fall back to their own records" "$(cmp -s "$work/plain.iso" "$work/down.iso" && echo same)" same
check "server down: told once for the run" "$(grep -c 'target-unavailable' "$work/down.tsv")" 1

# Garbage and a slow server: bounded time, rows fall back.
helper_start junk
t0=$(date +%s)
convert --copy-from "z3950://127.0.0.1:$helper_port/CNUTF8?name=JUNK" --no-lookup-cache --lookup-timeout 2 \
  -o "$work/junk.iso" --report "$work/junk.tsv" 2>/dev/null
check "garbage: the run ends" "$?" 0
check "garbage: within the time-out" "$(( $(date +%s) - t0 <= 6 ))" 1
check "garbage: rows fall back" "$(cmp -s "$work/plain.iso" "$work/junk.iso" && echo same)" same
helper_start delay "$zebra_port" 3
t0=$(date +%s)
convert --copy-from "z3950://127.0.0.1:$helper_port/CNUTF8?name=SLOW" --no-lookup-cache --lookup-timeout 1 \
  -o "$work/slow.iso" --report "$work/slow.tsv" 2>/dev/null
check "slow: within the time-out" "$(( $(date +%s) - t0 <= 6 ))" 1
check "slow: rows fall back" "$(cmp -s "$work/plain.iso" "$work/slow.iso" && echo same)" same
check "slow: the time-out told" "$(grep -c 'target-unavailable' "$work/slow.tsv")" 1
check "the whole test took well under a minute" "$(( $(date +%s) - start < 45 ))" 1
finish catalogue_test
