#!/usr/bin/env bash
# Gathers the integration inputs into DIR:
#  - real PDFs from a few Debian documentation packages, fetched with
#    apt-get download and unpacked into a cache outside the repository;
#  - PDFs made now by LibreOffice (Writer, Impress, a filled form), groff
#    (gropdf) and cairo (rsvg-convert) from documents written here;
#  - qpdf transforms: object streams, linearized, an incremental update,
#    pages turned and cropped;
#  - the fixture builder's inputs;
#  - damaged copies of some of them.
# Writes DIR/list.txt: "NAME KIND" per line (KIND real, fixture or damaged).
set -euo pipefail
dir=$1
fixtures_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
tool="python3 $here/pdftool.py"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvine-pdfa/corpus
mkdir -p "$dir" "$cache"
: >"$dir/list.txt"

add() { echo "$1 $2" >>"$dir/list.txt"; }

# package | path inside the package | name | producer
tl=usr/share/doc/texlive-doc
packages=(
  "camlidl-doc|usr/share/doc/camlidl/camlidl-1.04.doc.pdf|camlidl|pdfTeX-0.13d, PDF 1.2"
  "freefem-doc|usr/share/doc/freefem-doc/freefem.pdf|freefem|pdfTeX-1.40.19, object streams"
  "docbook-xsl-doc-pdf|usr/share/doc/docbook-xsl-doc-pdf/doc/reference.pdf.gz|docbook-ref|dblatex + pdfTeX-1.40.10"
  "python-reportlab-doc|usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf|reportlab-guide|ReportLab, TrueType and standard fonts"
  "why3-doc-pdf|usr/share/doc/why3-doc-pdf/manual.pdf|why3-manual|Sphinx + pdfTeX-1.40.24"
  "gri-pdf-doc|usr/share/doc/gri/gri.pdf.gz|gri-manual|pdfTeX-1.40.24, Type 1C fonts"
  "texlive-formats-extra|$tl/eplain/eplain.pdf|eplain|pdfTeX-1.40.24, Computer Modern, links, outlines, page labels"
  "texlive-formats-extra|$tl/otherformats/startex/guide.pdf|startex-guide|dvips + Acrobat Distiller 3.0, Type 1, 1C and 3"
  "texlive-luatex|$tl/lualatex/lualatex-math/lualatex-math.pdf|lualatex-math|LuaTeX-1.13.0, OpenType math, links, outlines"
  "texlive-luatex|$tl/lualatex/selnolig/selnolig-english-test.pdf|selnolig-test|LuaTeX-0.80.0, ligatures"
  "texlive-xetex|$tl/xetex/unimath-plain-xetex/unimath-plain-xetex-doc.pdf|unimath-xetex|XeTeX (xdvipdfmx), Unicode math"
  "texlive-xetex|$tl/xelatex/simple-thesis-dissertation/Thesis.pdf|xetex-thesis|XeTeX (xdvipdfmx), TrueType, links, outlines, page labels"
  "texlive-lang-cjk|$tl/latex/cjkpunct/CJKpunct.pdf|cjkpunct|dvipdfm, CJK, links, outlines"
  "texlive-fonts-recommended-doc|$tl/fonts/txfonts/txfontsdoc.pdf|txfonts-doc|dvips + Acrobat Distiller 4.05, Type 1C, page labels"
  "fonts-cwtex-docs|usr/share/doc/fonts-cwtex-docs/cwttf-ooo.pdf.gz|ooo-cwtex|OpenOffice.org 1.1.2, CJK TrueType"
  "texlive-metapost-doc|$tl/metapost/fiziko/fiziko.pdf|fiziko|LuaTeX-1.13.2, 19 MB of content: large drawings"
  # Producers and features that TeX does not bring: page-layout and office
  # programs, Quartz, distillers of PostScript, PDF libraries; forms, optional
  # content, overprint, CMYK, spot, DeviceN, Lab and ICC-based colours, CCITT
  # images, PDF 1.1, 1.3, 1.7 and 2.0, a thousand pages.
  "texlive-games|$tl/latex/musikui/kake.pdf|indesign-kake|Adobe InDesign CC 13 (PDF Library 15), overprint, blend modes, soft masks, object metadata"
  "texlive-games|$tl/latex/musikui/musikui.pdf|musikui|dvipdfm, overprint mode, blend modes, soft masks, links"
  "texlive-games|$tl/latex/sgame/sgame.pdf|bakoma-sgame|BaKoMa TeX 10.10, Type 1C fonts"
  "texlive-games|$tl/fonts/skaknew/fonttables.pdf|distiller8-skak|Acrobat Distiller 8.1 (Windows), ICC-based colour"
  "texlive-games|usr/share/texlive/texmf-dist/tex/latex/jeuxcartes/CaJ-PokeRv2-JR.pdf|inkscape-card|Inkscape 1.2 (cairo 1.17), interpolated images, blend modes, soft masks"
  "texlive-lang-french|$tl/latex/bibleref-french/Lacroux-Bible.pdf|quark-bible|QuarkXPress 4.11 + Acrobat Distiller 5 (Mac), overprint"
  "texlive-lang-french|$tl/plain/apprendre-a-programmer-en-tex/cover/couverture.pdf|scribus-cover|Scribus 1.4.4, form, JPEG, blend modes, soft masks"
  "texlive-lang-french|$tl/latex/visualfaq-fr/troubleshoot-vlf-fr.pdf|form-js|pdfTeX, form fields with JavaScript"
  "texlive-lang-chinese|$tl/latex/texproposal/figures/TeX-Word-Vote.pdf|powerpoint-vote|Microsoft PowerPoint 2016, blend modes, soft masks"
  "texlive-lang-chinese|$tl/latex/texproposal/figures/CQUThesis-poster.pdf|distiller11-poster|PScript5 + Acrobat Distiller 11, ICC-based JPEG, overprint"
  "texlive-lang-chinese|$tl/latex/qyxf-book/figure/qyxf-cover.pdf|itext-cover|iText 1.2.3, image"
  "texlive-lang-chinese|$tl/support/asymptote-by-example-zh-cn/asymptote-by-example-zh-cn.pdf|ccitt-asy|xdvipdfmx, CCITT fax images, CJK"
  "texlive-lang-chinese|$tl/latex/xtuthesis/xtu.pdf|pscript-xtu|PScript5 + Acrobat Distiller 7, ICC-based colour"
  "texlive-lang-chinese|$tl/xelatex/exam-zh/doc/figures/firstpage.pdf|pdf17-exam|PDF 1.7 without producer, CJK"
  "texlive-lang-portuguese|$tl/latex/cursolatex/integral.pdf|quartz-integral|Mac OS X 10.5 Quartz, overprint, ICC-based colour"
  "texlive-lang-portuguese|$tl/latex/cursolatex/tabuleiro.pdf|quartz-board|Mac OS X 10.5 Quartz, interpolated images, Type 1C"
  "texlive-lang-portuguese|$tl/latex/cursolatex/WinEdt.pdf|neevia-winedt|Neevia Document Converter 6.1, PDF 1.3, JPEG"
  "texlive-lang-portuguese|$tl/latex/feupphdteses/Figures/uporto-feup.pdf|freehand-logo|FreeHand MX + Ghostscript 9.05, CMYK, spot colour"
  "texlive-lang-portuguese|$tl/latex/feupphdteses/Template_EN.pdf|spot-thesis|pdfTeX, CMYK and spot colours"
  "texlive-plain-generic|$tl/generic/tex-ps/cmyk-hax/cmyk-doc.pdf|distiller3-cmyk|Acrobat Distiller 3.0, PDF 1.1"
  "texlive-plain-generic|$tl/generic/lecturer/LecturerDemo-SimplePresentation.pdf|lecturer-ocg|pdfTeX, optional content, JavaScript"
  "texlive-plain-generic|$tl/generic/pdf-trans/example.pdf|pdftrans-ocg|pdfTeX, optional content, 50 pages"
  "texlive-plain-generic|$tl/plain/transparent-io/Transparent-IO-doc.pdf|quartz-macos12|macOS 12.5 Quartz, overprint, Type 1C"
  "texlive-plain-generic|$tl/plain/font-change/font-change_FRENCH.pdf|acrobat-pro-form|xdvipdfmx + Adobe Acrobat Pro 11, form, ICC-based colour"
  "texlive-extra-utils|$tl/support/arara/arara-manual.pdf|weasyprint-arara|WeasyPrint 54.3, PDF 1.7, OpenType, interpolated images"
  "texlive-extra-utils|$tl/support/ketcindy/source/ketmanual/Fig/Intersectcurvsf.pdf|quartz-ketcindy|Mac OS X 10.10 Quartz, interpolated images, soft masks"
  "texlive-extra-utils|$tl/support/ketcindy/source/ketmanual/Fig/sliderepeatE.pdf|dynapdf-fig|DynaPDF 4.0, page metadata"
  "texlive-latex-base-doc|$tl/latex/l3backend/l3backend-code.pdf|l3backend-colours|pdfTeX, CMYK, Separation, DeviceN, Lab and ICC-based colours"
  "texlive-lang-other|$tl/latex/aalok/aalok.pdf|pdf20-aalok|xdvipdfmx, PDF 2.0, Devanagari"
  "texlive-lang-other|$tl/generic/velthuis/vedasample.pdf|vtex-veda|VTeX/W 8.21, Type 3 fonts"
  "texlive-lang-german|usr/share/texlive/texmf-dist/tex/latex/udesoftec/udesoftec-cover-uba.pdf|udesoftec-form|form, JPEG, interpolated image, blend modes, metadata"
  "texlive-lang-german|$tl/latex/translation-europecv-de/Beispiele/at.pdf|quartz-flag|Mac OS X 10.4 Quartz, PDF 1.3, interpolated image"
  "gcl-doc|usr/share/doc/gcl-doc/gcl.pdf.gz|gcl-manual|xdvipdfmx, 1,079 pages"
  "fop-doc|usr/share/doc/fop/examples/fo/advanced/cid-fonts.pdf|fop-cid|Apache FOP, CID TrueType fonts, outlines"
  "ruby-prawn-doc|usr/share/doc/ruby-prawn/manual.pdf.gz|prawn-manual|Prawn 2.4, CMYK, soft masks, links, outlines"
  # A second look at more producers: glyphs whose width a Type 1 subroutine
  # sets (Linux Libertine), Distiller 5's unembedded TrueType fonts beside CID
  # subsets, InDesign CS5's object metadata, a crop box inherited past the
  # media box, Visio's outline, XeTeX showing CID 0, a Type 1C code 173.
  "texlive-publishers-doc|$tl/latex/acmart/samples/sample-acmsmall.pdf|libertine-acm|pdfTeX, Linux Libertine Type 1, links, outlines"
  "texlive-publishers-doc|$tl/latex/jpsj/injpsj2.pdf|distiller5-jpsj|Acrobat Distiller 5.0, PDF 1.3, TrueType fonts not embedded, CID TrueType subsets"
  "texlive-publishers-doc|$tl/latex/hagenberg-thesis/examples/HgbThesisTutorial/images/fragebogen.pdf|indesign5-form|Adobe InDesign CS5 (PDF Library 9.9), Illustrator metadata"
  "texlive-publishers-doc|$tl/latex/powerdot-fuberlin/exampleStyle.pdf|gs950-powerdot|GPL Ghostscript 9.50, rotated pages, a crop box past the media box"
  "texlive-publishers-doc|$tl/latex/uspatent/VisioDrawing.pdf|visio-drawing|Microsoft Office Visio 2007, an outline whose /Last names a child"
  "texlive-science-doc|$tl/latex/textopo/textopo.pdf|quartz-textopo|Mac OS X 10.6.8 Quartz, PDF 1.3, outlines"
  "texlive-science-doc|$tl/latex/tablor/tablor.pdf|gs870-tablor|dvips + GPL Ghostscript 8.70, Type 1C fonts over WinAnsiEncoding"
  "texlive-humanities-doc|$tl/latex/eledmac/eledpar.pdf|xetex-eledpar|XeTeX 0.99998, CID-keyed CFF fonts, 125 pages"
)

# Unpacks from PKG only the files that the inputs use (INNER...), into the
# cache, unless they are all there already.
fetch() {
  local pkg=$1 dest=$cache/$1 inner missing=()
  shift
  for inner in "$@"; do [ -e "$dest/$inner" ] || missing+=("$inner"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  local tmp
  tmp=$(mktemp -d)
  if ! (cd "$tmp" && apt-get download "$pkg" >/dev/null 2>&1); then
    # The package lists may be missing on a fresh machine.
    if [ "$(id -u)" -eq 0 ]; then
      apt-get update -qq </dev/null >/dev/null 2>&1 || true
      (cd "$tmp" && apt-get download "$pkg" >/dev/null 2>&1) || { rm -rf "$tmp"; return 1; }
    else
      rm -rf "$tmp"
      return 1
    fi
  fi
  # Unpacked beside the cache entry and moved into place, so that a run that
  # reads the cache meanwhile sees the old entry or the new one.
  mkdir -p "$tmp/x"
  dpkg-deb --fsys-tarfile "$tmp"/*.deb | tar -x -C "$tmp/x" "${@/#/./}" 2>/dev/null
  rm -rf "$dest"
  mv "$tmp/x" "$dest" 2>/dev/null || true
  rm -rf "$tmp"
  for inner in "$@"; do [ -e "$dest/$inner" ] || return 1; done
}

fetch_failed=0
declare -A files_of
for entry in "${packages[@]}"; do
  IFS='|' read -r pkg inner name producer <<<"$entry"
  files_of[$pkg]+="$inner|"
done
declare -A fetched
for pkg in "${!files_of[@]}"; do
  IFS='|' read -ra inners <<<"${files_of[$pkg]}"
  if fetch "$pkg" "${inners[@]}"; then fetched[$pkg]=1; else
    echo "corpus: cannot fetch $pkg" >&2
    fetch_failed=1
  fi
done
for entry in "${packages[@]}"; do
  IFS='|' read -r pkg inner name producer <<<"$entry"
  [ -n "${fetched[$pkg]:-}" ] || continue
  case $inner in
    *.gz) gzip -dc "$cache/$pkg/$inner" >"$dir/$name.pdf" ;;
    *) cp "$cache/$pkg/$inner" "$dir/$name.pdf" ;;
  esac
  add "$name" real
done

# groff: a few pages of running text with headings, a table of sizes and
# special characters.
{
  echo ".TL"
  echo "A groff document"
  echo ".AU"
  echo "Integration run"
  for s in 1 2 3 4 5 6; do
    echo ".NH"
    echo "Section $s"
    for p in 1 2 3 4 5; do
      echo ".PP"
      echo "Paragraph $p of section $s: the quick brown fox jumps over the lazy dog."
      echo "Text in \\fBbold\\fP, \\fIitalic\\fP and \\f(CWcode\\fP, with \\(em dashes,"
      echo "\\(lqquotes\\(rq, 50\\(de and \\(co symbols, fractions like \\(12 and accents: caf\\['e]."
    done
  done
} >"$dir/groff.ms"
if groff -ms -Tpdf "$dir/groff.ms" >"$dir/groff-ms.pdf" 2>"$dir/groff.err"; then
  add groff-ms real
else
  echo "corpus: groff -Tpdf failed: $(head -3 "$dir/groff.err")" >&2
  fetch_failed=1
fi

# groff again: a justified Times paragraph (groff sets word spacing with
# Tw), an aligned Courier listing and a ragged line, for word positions.
{
  echo ".ll 6i"
  echo ".ad b"
  echo ".ps 11"
  echo ".vs 13"
  echo ".ft R"
  echo "Justified Times: this paragraph is set in Times Roman, eleven points on thirteen,"
  echo "and groff spreads its words so that every line but the last ends at the right margin."
  echo "Word spacing then carries the position of each word, and a converter that changes the"
  echo "advances of the glyphs or drops the word spacing moves the words and the right margin."
  echo "The quick brown fox jumps over the lazy dog, again and again, until the paragraph fills"
  echo "several lines of text that end flush with the margin on the right, office after office."
  echo ".sp"
  echo ".nf"
  echo ".ft CR"
  echo "/* Courier: a listing whose columns line up */"
  echo "int    count  = 10;     /* ten   */"
  echo "double ratio  = 0.25;   /* ratio */"
  echo "char  *name   = \"abc\";  /* name  */"
  echo ".ft R"
  echo ".fi"
  echo ".sp"
  echo "Ragged Times line: Wafting zephyrs quickly vexed jumping Bob."
} >"$dir/groff-words.tr"
if groff -Tpdf "$dir/groff-words.tr" >"$dir/groff-words.pdf" 2>"$dir/groff-words.err"; then
  add groff-words real
else
  echo "corpus: groff -Tpdf failed on the word-position document" >&2
  fetch_failed=1
fi

# LibreOffice: flat OpenDocument files written by office_docs.py (and an
# HTML form, which Writer reads as form controls), exported as ordinary
# PDFs. Each run has a profile of its own, so runs side by side do not
# share LibreOffice's lock.
python3 "$here/office_docs.py" "$dir"
profile=$(mktemp -d)
office() {
  local filter=$1
  shift
  # The files come after --convert-to: before it, LibreOffice would open
  # them and wait.
  timeout 300 libreoffice -env:UserInstallation="file://$profile" --headless \
    --convert-to "pdf:$filter:{\"ExportBookmarks\":{\"type\":\"boolean\",\"value\":\"true\"},\"ExportFormFields\":{\"type\":\"boolean\",\"value\":\"true\"}}" \
    --outdir "$dir" "$@" >>"$dir/office.err" 2>&1 </dev/null || true
}
office writer_pdf_Export "$dir/lo-writer.fodt"
office impress_pdf_Export "$dir/lo-impress.fodp"
office writer_pdf_Export --infilter="HTML (StarWriter)" "$dir/lo-form.html"
rm -rf "$profile"
for name in lo-writer lo-impress lo-form; do
  if [ -s "$dir/$name.pdf" ]; then add "$name" real; else
    echo "corpus: LibreOffice did not write $name.pdf: $(tail -3 "$dir/office.err")" >&2
    fetch_failed=1
  fi
done

# cairo (through librsvg): two pages of shapes and text.
for page in 1 2; do
  cat >"$dir/cairo-$page.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="595" height="842" viewBox="0 0 595 842">
  <rect x="40" y="40" width="515" height="120" fill="#3366cc" stroke="#000" stroke-width="3"/>
  <circle cx="300" cy="400" r="120" fill="#cc3333"/>
  <path d="M 60 700 C 200 600 400 800 540 700" stroke="#228822" stroke-width="6" fill="none"/>
  <text x="60" y="110" font-family="Liberation Sans" font-size="36" fill="#ffffff">Cairo page $page</text>
  <text x="60" y="600" font-family="Liberation Serif" font-size="20">Drawn by librsvg through cairo, with text.</text>
  <text x="60" y="640" font-family="Liberation Mono" font-size="16">Monospaced line: 0123456789</text>
</svg>
SVG
done
if rsvg-convert -f pdf -o "$dir/cairo.pdf" "$dir/cairo-1.svg" "$dir/cairo-2.svg" 2>"$dir/cairo.err"; then
  add cairo real
else
  echo "corpus: rsvg-convert failed: $(head -3 "$dir/cairo.err")" >&2
  fetch_failed=1
fi

# qpdf transforms of files that have their own structure.
transform() {
  local name=$1 base=$2
  shift 2
  [ -e "$dir/$base.pdf" ] || return 0
  local rc=0
  qpdf "$@" "$dir/$base.pdf" "$dir/$name.pdf" 2>"$dir/$name.err" || rc=$?
  # Exit status 3 means warnings: the file was still written.
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ]; then add "$name" real; else
    echo "corpus: qpdf $* $base failed" >&2
    fetch_failed=1
  fi
}
transform reportlab-objstm reportlab-guide --object-streams=generate
transform camlidl-linearized camlidl --linearize
transform freefem-classic freefem --object-streams=disable
if [ -e "$dir/lo-writer.pdf" ]; then
  $tool turn "$dir/lo-writer.pdf" "$dir/lo-writer-turned.pdf" && add lo-writer-turned real
fi
if [ -e "$dir/freefem-classic.pdf" ]; then
  $tool incremental "$dir/freefem-classic.pdf" "$dir/freefem-incremental.pdf" && add freefem-incremental real
fi

"$fixtures_bin" "$dir"
for f in fixture-text fixture-pages fixture-simple fixture-nav fixture-interact; do add "$f" fixture; done

# Damaged copies: the loader must load them or fail with one of its
# messages, never crash.
for base in camlidl freefem reportlab-objstm fixture-pages; do
  [ -e "$dir/$base.pdf" ] || continue
  for kind in zeroed-xref truncated startxref-past-end; do
    $tool damage "$kind" "$dir/$base.pdf" "$dir/$base--$kind.pdf"
    add "$base--$kind" damaged
  done
done

exit $fetch_failed
