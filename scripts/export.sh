#!/bin/sh
# Exports Markdown to PDF as a writer's editor would: pandoc makes HTML,
# headless Chromium prints it without the browser's own header and footer
# (whose page counter would stand beside ours).
#
#   scripts/export.sh IN.md OUT.pdf
#   scripts/export.sh CH1.md CH2.md... BOOK.pdf   (each file starts a sheet)
#
# For foliostamp-cli settle:
#   foliostamp-cli settle --export 'scripts/export.sh {md} {pdf}' guide.md
# CHROMIUM names the browser when it is not "chromium" on PATH.
set -eu
if [ "$#" -lt 2 ]; then
  echo "usage: $0 IN.md... OUT.pdf" >&2
  exit 2
fi
browser="${CHROMIUM:-chromium}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The files in order, a page break between each and the next.
first=""
while [ "$#" -gt 1 ]; do
  if [ -z "$first" ]; then
    first="$1"
  else
    printf '\n\n<div style="page-break-after:always"></div>\n\n' >>"$work/book.md"
  fi
  cat "$1" >>"$work/book.md"
  shift
done
out="$1"

# Images and links stay relative to the (first) document's folder.
folder="$(cd "$(dirname "$first")" && pwd | sed -e 's/%/%25/g' -e 's/ /%20/g' -e 's/#/%23/g' -e 's/?/%3F/g')"
cat >"$work/head.html" <<HEAD
<base href="file://$folder/">
<style>
@page { size: A4; margin: 20mm; }
body { max-width: none; margin: 0; padding: 0; font-size: 12pt; }
div[style*="page-break-after"] { break-after: page; }
</style>
HEAD

pandoc -f gfm -t html5 --standalone --metadata pagetitle="$(basename "$first")" \
  --include-in-header="$work/head.html" -o "$work/page.html" "$work/book.md"
"$browser" --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --no-first-run --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --print-to-pdf="$work/page.pdf" "file://$work/page.html" \
  >"$work/browser.log" 2>&1 || { cat "$work/browser.log" >&2; exit 1; }
if [ ! -s "$work/page.pdf" ]; then
  echo "$0: the browser printed no PDF" >&2
  cat "$work/browser.log" >&2
  exit 1
fi
cp "$work/page.pdf" "$out"
