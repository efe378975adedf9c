#!/usr/bin/env bash
# Makes the real PDFs that the verify tests read, once per test run, into
# build/test-pdfs: each Markdown document is numbered with the native
# foliostamp-cli, turned into HTML with pandoc and printed with headless
# Chromium, as a writer would export it. Both the native tests and the
# Windows tests under Wine read the same files.
#
#   fits       every page fits on one sheet (header text, " n / N")
#   paren      no header, " ( n / N )"
#   japanese   a Japanese header and Japanese headings
#   spill      page 2 runs over onto a second sheet (no header)
#   spill-fixed  spill after `verify --fix`, exported again
#   swing      spill-fixed with page 2 short enough to fit one sheet
#   encrypted  fits with a user password; notpdf, damaged: not readable
#   water      body text "Mix 2/3 water..." and a paragraph "2/3" on page 1
#   footer     spill with totals that claim its 4 sheets, printed with the
#              browser's own header and footer ("file:///... 3/4" on sheet 3)
#   footer-fixed  spill-fixed printed with the browser's header and footer
#   smart      the header "Writer's notes -- draft", printed with smart
#              punctuation as "Writer’s notes – draft"
#   blank      page 1 fills its sheet to the end: sheet 2 is blank
#   blank-footer  blank printed with the browser's header and footer
#   spill2-fixed  pages 2 and 3 both run over; after `verify --fix` page 3
#              is numbered 4
#   breaks-*   one page-break spelling each (or a line that only looks like
#              one), numbered, with the tool's total in breaks-*.total, and
#              printed with nothing but the browser's own reading of the
#              break: a page for each break the browser takes
#   book-spaced  a book as writers write it: breaks spelled with spaces,
#              a break commented out, a command in <pre>, `[toc]`-free
#   front      three pages of front matter (i, ii, iii) and a body of two
#              (1 / 2, 2 / 2); the preface, page ii, runs over, so the
#              contents stand on sheet 4 and the body starts on sheet 5
#   front-fixed  front after `verify --fix`, exported again
#   empty      an empty document printed: one blank sheet, no text at all
#   empty-many   20 001 blank sheets, more than verify holds, still no text
set -euo pipefail
cd "$(dirname "$0")/.."

cli="${FOLIOSTAMP_CLI:-$PWD/build/native/foliostamp-cli}"
out="$PWD/build/test-pdfs"
[ -x "$cli" ] || { echo "make-test-pdfs: build the native preset first ($cli)" >&2; exit 1; }
for tool in pandoc chromium qpdf; do
  command -v "$tool" >/dev/null || { echo "make-test-pdfs: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT

break_line='<div style="page-break-after:always"></div>'

cat >"$out/print.css.html" <<'CSS'
<style>
@page { size: A4; margin: 20mm; }
body { max-width: none; margin: 0; padding: 0; font-size: 12pt; }
div[style*="page-break-after"] { break-after: page; }
</style>
CSS
cat >"$out/plain.css.html" <<'CSS'
<style>
@page { size: A4; margin: 20mm; }
body { max-width: none; margin: 0; padding: 0; font-size: 12pt; }
</style>
CSS

# number NAME [execute flags...]: numbers NAME.md in place; one run
# annotates every heading.
number() {
  local name="$1"
  shift
  (cd "$out" && "$cli" execute --no-settings --first-page --annotate-headings "$@" "$name.md" >/dev/null)
  rm -f "$out/$name.bak"
}

# export NAME [browser-footer|smart]: NAME.md to NAME.pdf through HTML, as
# printed by a browser; browser-footer keeps the browser's own header and
# footer (date, title, address, "n/N"); smart prints with an exporter's smart
# punctuation, the number line's header included.
export_pdf() {
  local name="$1" style="${2:-}" header_footer=--no-pdf-header-footer from=gfm css="$out/print.css.html"
  [ "$style" = browser-footer ] && header_footer=
  [ "$style" = smart ] && from=commonmark+smart
  [ "$style" = plain ] && css="$out/plain.css.html"
  pandoc -f "$from" -t html5 --standalone --metadata pagetitle="$name" \
    --include-in-header="$css" -o "$out/$name.html" "$out/$name.md"
  if [ "$style" = smart ]; then
    sed -i -e "s/Writer's notes -- draft/Writer\xE2\x80\x99s notes \xE2\x80\x93 draft/" "$out/$name.html"
  fi
  rm -f "$out/$name.pdf"
  timeout 180 chromium --headless --no-sandbox --disable-gpu $header_footer \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --print-to-pdf="$out/$name.pdf" "file://$out/$name.html" \
    >"$out/$name.chromium.log" 2>&1
  [ -s "$out/$name.pdf" ] || { echo "make-test-pdfs: Chromium made no $name.pdf" >&2; cat "$out/$name.chromium.log" >&2; exit 1; }
}

paragraphs() {
  local i
  for i in $(seq 1 "$1"); do
    printf 'Paragraph %d of the long part. It is long enough to fill a line or two of the sheet, so that the page runs over.\n\n' "$i"
  done
}

cat >"$out/fits.md" <<EOF2
# Fits

Every page of this document fits on one sheet.

$break_line

Page two.

## Second chapter

Some text.

$break_line

Page three.

## Third chapter

The end.
EOF2

sed -e 's/^# Fits/# In brackets/' "$out/fits.md" >"$out/paren.md"

cat >"$out/japanese.md" <<EOF2
# 日本語の文書

最初のページです。

$break_line

二ページ目です。

## 第二章 資料

本文。

$break_line

三ページ目です。

## 第三章 まとめ

終わり。
EOF2

{
  printf '# Spill\n\nThe second page of this document runs over onto a second sheet.\n\n%s\n\n' "$break_line"
  printf 'Page two begins here.\n\n## Long part\n\n'
  paragraphs 20
  printf '## Spilled part\n\nThis heading is printed on the third sheet.\n\n%s\n\n' "$break_line"
  printf 'Page three.\n\n## Last part\n\nThe end.\n'
} >"$out/spill.md"

number fits --header "Foliostamp test"
number paren --format paren
number japanese --header "日本語の見出し 第1版"
number spill

for name in fits paren japanese spill; do export_pdf "$name"; done

cp "$out/spill.md" "$out/spill-fixed.md"
(cd "$out" && "$cli" verify --fix spill-fixed.md spill.pdf >/dev/null) || true
rm -f "$out/spill-fixed.bak"
export_pdf spill-fixed

# spill-fixed's numbers on a layout where page 2 fits its sheet again: a fix
# from it brings back spill's numbers (a layout that swings).
sed -e '/^Paragraph \([6-9]\|1[0-9]\|20\) /d' "$out/spill-fixed.md" >"$out/swing.md"
export_pdf swing

cat >"$out/water.md" <<EOF2
# Bread

Mix 2/3 water with 1/3 flour, by weight.

Water, as a part of the whole:

2/3

$break_line

Page two.

## Baking

Some text.

$break_line

Page three.
EOF2
number water

# Totals that claim the PDF's 4 sheets, while page 3's line is on sheet 4:
# only the browser's footer shows "3/4" on sheet 3.
cp "$out/spill.md" "$out/footer.md"
sed -i -e 's| / 3</span>| / 4</span>|' "$out/footer.md"
cp "$out/spill-fixed.md" "$out/footer-fixed.md"

sed -e 's/^# Fits/# Smart/' "$out/fits.md" >"$out/smart.md"
(cd "$out" && "$cli" delete --no-settings smart.md >/dev/null && rm -f smart.bak)
number smart --header "Writer's notes -- draft"

{
  printf '<div style="height: 254mm"></div>\n\n%s\n\nPage two.\n' "$break_line"
} >"$out/blank.md"
number blank

{
  printf '# Two spills\n\nPage one.\n\n%s\n\n## Long part\n\n' "$break_line"
  paragraphs 20
  printf '%s\n\n## Second long part\n\n' "$break_line"
  paragraphs 20
  printf '%s\n\nThe end.\n' "$break_line"
} >"$out/spill2.md"
number spill2

for name in water blank spill2; do export_pdf "$name"; done
cp "$out/blank.md" "$out/blank-footer.md"
for name in footer footer-fixed blank-footer; do export_pdf "$name" browser-footer; done
export_pdf smart smart
cp "$out/spill2.md" "$out/spill2-fixed.md"
(cd "$out" && "$cli" verify --fix spill2-fixed.md spill2.pdf >/dev/null) || true
rm -f "$out/spill2-fixed.bak"
export_pdf spill2-fixed

# breaks NAME LINE: a page, the line, a page; numbered from the first page,
# with the total kept.
breaks() {
  local name="breaks-$1" line="$2"
  printf '# %s\n\nPage one.\n\n%s\n\nThe next page, or more of this one.\n' "$name" "$line" >"$out/$name.md"
  (cd "$out" && "$cli" execute --no-settings --first-page --annotate-headings "$name.md" 2>/dev/null >"$name.total")
  rm -f "$out/$name.bak"
  export_pdf "$name" plain
}
breaks spaced '<div style="page-break-after: always"></div>'
breaks semicolon '<div style="page-break-after: always;"></div>'
breaks single-quoted "<div style='break-after: page'></div>"
breaks upper-case '<DIV STYLE="Page-Break-After : ALWAYS !important"></DIV>'
breaks before '<div class="chapter" style="page-break-before: always"></div>'
breaks auto '<div style="page-break-after: auto"></div>'
breaks last-decides '<div style="page-break-after: always; break-after: auto"></div>'
breaks span '<span style="page-break-after: always"></span>'
breaks commented "$(printf '<!--\n%s\n-->' "$break_line")"
# Before nothing printed, a browser makes no page for a break before.
printf '<div style="page-break-before: always"></div>\n\nPage one.\n' >"$out/breaks-before-at-top.md"
(cd "$out" && "$cli" execute --no-settings breaks-before-at-top.md >breaks-before-at-top.total)
rm -f "$out/breaks-before-at-top.bak"
export_pdf breaks-before-at-top plain

{
  printf '# \xe5\x85\xa5\xe9\x96\x80 (Primer)\n\nA small book, as writers write one.\n\n'
  printf '<!-- A break taken out for now:\n<div style="page-break-after: always"></div>\n-->\n\n'
  printf '<div style="page-break-after: always;"></div>\n\n## Installing\n\n<pre>\n# apt-get install foliostamp\n</pre>\n\n'
  printf '```sh\n<div style="page-break-after: always"></div>\n```\n\n'
  printf '<div style="break-after: page"></div>\n\n## Using it\n\n| Flag | Meaning |\n|---|---|\n| `--first-page` | number page one |\n\n'
  printf "<div style='page-break-before: always'></div>\n\n## Last words\n\nThe end.\n"
} >"$out/book-spaced.md"
number book-spaced
export_pdf book-spaced plain
{
  printf '# Field notes\n\nThe cover.\n\n%s\n\n## Preface\n\n' "$break_line"
  paragraphs 20
  printf '%s\n\n## Contents\n\nThe contents.\n\n%s\n\n' "$break_line" "$break_line"
  printf '## Chapter one\n\nThe body begins.\n\n%s\n\n## Chapter two\n\nThe end.\n' "$break_line"
} >"$out/front.md"
number front --front-pages 3
export_pdf front
cp "$out/front.md" "$out/front-fixed.md"
(cd "$out" && "$cli" verify --fix front-fixed.md front.pdf >/dev/null) || true
rm -f "$out/front-fixed.bak"
export_pdf front-fixed

: >"$out/empty.md"
export_pdf empty
(cd "$out" && qpdf --empty --pages $(for _ in $(seq 20001); do printf 'empty.pdf 1 '; done) -- empty-many.pdf)

qpdf --encrypt secret owner 256 -- "$out/fits.pdf" "$out/encrypted.pdf"
printf 'This is a text file with a PDF name.\n' >"$out/notpdf.pdf"
head -c 400 "$out/fits.pdf" >"$out/damaged.pdf"
rm -f "$out"/*.html "$out"/*.chromium.log
echo "== test PDFs in $out"
