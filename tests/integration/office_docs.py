#!/usr/bin/env python3
"""Writes the flat OpenDocument files that LibreOffice turns into PDF inputs
of the integration run:

    office_docs.py DIR   writes DIR/lo-writer.fodt, DIR/lo-impress.fodp and
                         DIR/lo-form.html

lo-writer: four pages in Liberation Serif, Sans and Mono, DejaVu Sans and
Serif; accented Latin, Greek, Cyrillic and a CJK line (WenQuanYi Micro Hei);
a footnote, a table, a table of contents whose entries link to the headings,
links to other pages and to web addresses, headings that become bookmarks.
lo-impress: four slides in several fonts, with shapes and a web link.
lo-form: an HTML form whose text fields, check box, list and text area
hold values, exported as form fields.
"""
import os
import sys
from xml.sax.saxutils import escape

NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
    'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
    'xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
    'xmlns:xlink="http://www.w3.org/1999/xlink" '
    'xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"')

FONTS = [("Liberation Serif", "roman"), ("Liberation Sans", "swiss"), ("Liberation Mono", "modern"),
         ("DejaVu Sans", "swiss"), ("DejaVu Serif", "roman"), ("WenQuanYi Micro Hei", "swiss")]


def font_decls():
    return "<office:font-face-decls>%s</office:font-face-decls>" % "".join(
        '<style:font-face style:name="%s" svg:font-family="&apos;%s&apos;" '
        'style:font-family-generic="%s" style:font-pitch="variable"/>' % (n, n, g) for n, g in FONTS)


def text_props(font, size, extra=""):
    return ('<style:text-properties style:font-name="%s" fo:font-size="%s" '
            'style:font-name-asian="WenQuanYi Micro Hei" style:font-size-asian="%s" '
            'style:font-name-complex="DejaVu Sans" %s/>' % (font, size, size, extra))


def para_style(name, font, size, extra_text="", para="", parent="Standard", level=None, tab=None):
    lvl = ' style:default-outline-level="%d"' % level if level else ""
    pp = "<style:paragraph-properties %s/>" % para if para else ""
    if tab:
        # A right tab stop with dot leaders, for the page numbers of the contents.
        pp = ('<style:paragraph-properties %s><style:tab-stops><style:tab-stop style:position="%s" '
              'style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops>'
              '</style:paragraph-properties>' % (para, tab))
    return ('<style:style style:name="%s" style:family="paragraph" style:parent-style-name="%s"%s>'
            '%s%s</style:style>' % (name, parent, lvl, pp, text_props(font, size, extra_text)))


WRITER_STYLES = "".join([
    '<style:default-style style:family="paragraph">%s</style:default-style>' %
    text_props("Liberation Serif", "11pt", 'fo:language="en" fo:country="GB"'),
    '<style:style style:name="Standard" style:family="paragraph" style:class="text">'
    '<style:paragraph-properties fo:margin-bottom="0.2cm" fo:text-align="justify"/></style:style>',
    para_style("Heading_20_1", "Liberation Sans", "18pt", 'fo:font-weight="bold"',
               'fo:margin-top="0.4cm" fo:margin-bottom="0.3cm"', level=1),
    para_style("Heading_20_2", "Liberation Sans", "14pt", 'fo:font-weight="bold"',
               'fo:margin-top="0.3cm" fo:margin-bottom="0.2cm"', level=2),
    para_style("Code", "Liberation Mono", "10pt", para='fo:text-align="start"'),
    para_style("Sans", "DejaVu Sans", "10.5pt"),
    para_style("Serif2", "DejaVu Serif", "10.5pt"),
    para_style("Footnote", "Liberation Serif", "9pt"),
    para_style("Contents_20_1", "Liberation Serif", "11pt", "", 'fo:text-align="start"', tab="17cm"),
    para_style("Contents_20_2", "Liberation Serif", "11pt", "", 'fo:margin-left="0.5cm" fo:text-align="start"',
               tab="16.5cm"),
    '<style:style style:name="Emph" style:family="text"><style:text-properties fo:font-style="italic"/>'
    '</style:style>',
    '<style:style style:name="Strong" style:family="text"><style:text-properties fo:font-weight="bold"/>'
    '</style:style>',
    '<style:style style:name="Internet_20_link" style:family="text"><style:text-properties '
    'fo:color="#000080" style:text-underline-style="solid" style:text-underline-width="auto" '
    'style:text-underline-color="font-color"/></style:style>',
])

PAGE_LAYOUT = ('<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" '
               'fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" '
               'fo:margin-right="2cm"/></style:page-layout>')

AUTO_STYLES = ('<style:style style:name="PB" style:family="paragraph" style:parent-style-name="Heading_20_1">'
               '<style:paragraph-properties fo:break-before="page"/></style:style>'
               '<style:style style:name="Tbl" style:family="table"><style:table-properties '
               'style:width="17cm" table:align="margins"/></style:style>'
               '<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties '
               'fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>' + PAGE_LAYOUT)


def document(kind, auto, body, styles=WRITER_STYLES, master=None):
    master = master or ('<office:master-styles><style:master-page style:name="Standard" '
                        'style:page-layout-name="pm1"/></office:master-styles>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.%s">%s<office:styles>%s</office:styles>'
            '<office:automatic-styles>%s</office:automatic-styles>%s<office:body>%s</office:body>'
            '</office:document>\n' % (NS, kind, font_decls(), styles, auto, master, body))


def p(text, style="Standard"):
    return '<text:p text:style-name="%s">%s</text:p>' % (style, text)


def link(href, label):
    return ('<text:a xlink:type="simple" xlink:href="%s" text:style-name="Internet_20_link">%s</text:a>' %
            (escape(href, {'"': "&quot;"}), label))


LATIN = ("The quick brown fox jumps over the lazy dog; an efficient office staff “quoted” its "
         "first fluffy soufflé — offline, affluent and finally flawless. ")
ACCENTS = ("Accented letters: café, naïve, façade, coöperate, jalapeño, Ærøskøbing, Øresund, "
           "Łódź, Kraków, Škoda, Dvořák, Ångström, Straße, Ÿ, Œuvre, àéîõü ÀÉÎÕÜ. ")
GREEK = "Ελληνικά: Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. αβγδεζηθικλμνξοπρστυφχψω ΑΒΓΔΕΖΗΘ. "
CYRILLIC = "Кириллица: Съешь же ещё этих мягких французских булок, да выпей чаю. АБВГДЕЁЖЗ. "
CJK = "中文：我能吞下玻璃而不伤身体。日本語：いろはにほへと ちりぬるを。"

# (bookmark, level, heading, page): the contents are written here as
# LibreOffice stores them, with the page numbers of the export.
SECTIONS = [
    ("sec-latin", 1, "Latin text in several fonts", 2),
    ("sec-accents", 2, "Accented letters", 2),
    ("sec-scripts", 1, "Greek, Cyrillic and CJK", 4),
    ("sec-table", 2, "A table", 4),
    ("sec-links", 1, "Links and notes", 5),
]


def heading(bm, level, title, first_on_page):
    style = "PB" if first_on_page else "Heading_20_%d" % level
    return ('<text:h text:style-name="%s" text:outline-level="%d"><text:bookmark-start text:name="%s"/>'
            '%s<text:bookmark-end text:name="%s"/></text:h>' % (style, level, bm, escape(title), bm))


def writer():
    toc_source = ('<text:table-of-content-source text:outline-level="2"><text:index-title-template '
                  'text:style-name="Heading_20_1">Contents</text:index-title-template>')
    for lvl in (1, 2):
        toc_source += ('<text:table-of-content-entry-template text:outline-level="%d" '
                       'text:style-name="Contents_20_%d"><text:index-entry-link-start/>'
                       '<text:index-entry-text/><text:index-entry-tab-stop style:type="right" '
                       'style:leader-char="."/><text:index-entry-page-number/><text:index-entry-link-end/>'
                       '</text:table-of-content-entry-template>' % (lvl, lvl))
    toc_source += "</text:table-of-content-source>"
    entries = "".join(p('<text:a xlink:type="simple" xlink:href="#%s">%s<text:tab/>%d</text:a>' %
                        (bm, escape(t), pg), "Contents_20_%d" % lvl) for bm, lvl, t, pg in SECTIONS)
    toc = ('<text:table-of-content text:name="Table of Contents1" text:protected="false">%s<text:index-body>'
           '<text:index-title text:name="Table of Contents1_Head">%s</text:index-title>%s</text:index-body>'
           '</text:table-of-content>' % (toc_source, p("Contents", "Heading_20_1"), entries))
    body = [p("A LibreOffice document", "Heading_20_1"),
            p("This document was written by the integration run and exported to PDF by LibreOffice. "
              "Its headings are bookmarks; the contents below link to them."), toc]
    body.append(heading(*SECTIONS[0][:3], True))
    for i in range(4):
        body.append(p(LATIN * 3))
        body.append(p('<text:span text:style-name="Emph">Italic:</text:span> ' + LATIN +
                      '<text:span text:style-name="Strong">Bold:</text:span> ' + LATIN))
    body.append(p("DejaVu Sans: " + LATIN * 2, "Sans"))
    body.append(p("DejaVu Serif: " + LATIN * 2, "Serif2"))
    body.append(p("Liberation Mono: for (int i = 0; i &lt; 10; i++) { sum += a[i]; } // 0123456789", "Code"))
    body.append(heading(*SECTIONS[1][:3], False))
    for i in range(3):
        body.append(p(ACCENTS * 2))
    body.append(p("Sans: " + ACCENTS, "Sans"))
    body.append(heading(*SECTIONS[2][:3], True))
    for i in range(3):
        body.append(p(GREEK * 2))
        body.append(p(CYRILLIC * 2))
    body.append(p("Greek and Cyrillic in DejaVu Sans: " + GREEK + CYRILLIC, "Sans"))
    body.append(p(CJK))
    body.append(p("CJK again: " + CJK + " 漢字かな交じり文。"))
    body.append(heading(*SECTIONS[3][:3], False))
    rows = [("Script", "Sample", "Font"), ("Latin", "café naïve", "Liberation Serif"),
            ("Greek", "αβγδε", "DejaVu Sans"), ("Cyrillic", "жзийк", "Liberation Sans"),
            ("CJK", "汉字", "WenQuanYi Micro Hei")]
    cells = "".join("<table:table-row>%s</table:table-row>" % "".join(
        '<table:table-cell table:style-name="Cell" office:value-type="string">%s</table:table-cell>' %
        p(escape(c)) for c in r) for r in rows)
    body.append('<table:table table:name="Scripts" table:style-name="Tbl"><table:table-column '
                'table:number-columns-repeated="3"/>%s</table:table>' % cells)
    body.append(heading(*SECTIONS[4][:3], True))
    body.append(p('A footnote follows this sentence.<text:note text:id="ftn1" text:note-class="footnote">'
                  '<text:note-citation>1</text:note-citation><text:note-body>%s</text:note-body></text:note> '
                  "It is linked to its text at the foot of the page." %
                  p("The footnote: set in Liberation Serif, 9 pt, with é, ß and Ω.", "Footnote")))
    body.append(p("Web links: %s, %s and %s." % (
        link("https://www.debian.org/", "the Debian project"),
        link("https://www.libreoffice.org/", "LibreOffice"),
        link("mailto:nobody@example.org", "a mail address"))))
    body.append(p("Links inside this document: back to %s, to %s and to %s." % (
        link("#sec-latin", "the Latin text"), link("#sec-scripts", "the scripts"),
        link("#sec-table", "the table"))))
    for i in range(3):
        body.append(p(LATIN * 2))
    return document("text", AUTO_STYLES, "<office:text>%s</office:text>" % "".join(body))


def impress():
    auto = ('<style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" '
            'fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" '
            'fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>'
            '<style:style style:name="dp1" style:family="drawing-page"/>'
            '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties '
            'draw:stroke="none" draw:fill="none" draw:auto-grow-height="false"/></style:style>'
            '<style:style style:name="gr2" style:family="graphic"><style:graphic-properties '
            'draw:fill="solid" draw:fill-color="#3366cc" draw:stroke="solid" svg:stroke-color="#000000"/>'
            '</style:style><style:style style:name="gr3" style:family="graphic"><style:graphic-properties '
            'draw:fill="solid" draw:fill-color="#cc3333" draw:stroke="none"/></style:style>')
    for name, font, size in [("PT", "Liberation Sans", "32pt"), ("PS", "Liberation Serif", "20pt"),
                             ("PM", "Liberation Mono", "16pt"), ("PD", "DejaVu Sans", "18pt"),
                             ("PE", "DejaVu Serif", "18pt")]:
        auto += ('<style:style style:name="%s" style:family="paragraph">%s</style:style>' %
                 (name, text_props(font, size)))
    master = ('<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1" '
              'draw:style-name="dp1"/></office:master-styles>')

    def frame(y, h, paras):
        return ('<draw:frame draw:style-name="gr1" svg:x="1.5cm" svg:y="%scm" svg:width="25cm" '
                'svg:height="%scm"><draw:text-box>%s</draw:text-box></draw:frame>' % (y, h, "".join(paras)))

    slides = [
        [frame(1, 2.5, [p("Slides from LibreOffice Impress", "PT")]),
         frame(4, 8, [p("Liberation Serif: " + LATIN, "PS"), p("DejaVu Sans: " + ACCENTS, "PD")]),
         '<draw:rect draw:style-name="gr2" svg:x="20cm" svg:y="12cm" svg:width="6cm" svg:height="2.5cm"/>'],
        [frame(1, 2.5, [p("Scripts", "PT")]),
         frame(4, 9, [p(GREEK, "PE"), p(CYRILLIC, "PD"), p(CJK, "PS")]),
         '<draw:ellipse draw:style-name="gr3" svg:x="22cm" svg:y="11cm" svg:width="4cm" svg:height="4cm"/>'],
        [frame(1, 2.5, [p("Code and links", "PT")]),
         frame(4, 9, [p("def area(r): return 3.14159 * r ** 2  # Liberation Mono", "PM"),
                      p("Read more at %s." % link("https://www.debian.org/", "www.debian.org"), "PS")])],
        [frame(1, 2.5, [p("The last slide", "PT")]),
         frame(4, 9, [p("Serif “quotes”, dashes – and — and ligatures: office, fluffy, affine.", "PS"),
                      p("Sans: Ærøskøbing, Łódź, Dvořák.", "PD")])],
    ]
    pages = "".join('<draw:page draw:name="Slide%d" draw:style-name="dp1" draw:master-page-name="Default">'
                    '%s</draw:page>' % (i + 1, "".join(s)) for i, s in enumerate(slides))
    return document("presentation", auto, "<office:presentation>%s</office:presentation>" % pages,
                    styles="", master=master)


def form():
    """Writer reads the controls of an HTML form as form fields; their
    values are the ones the page sets."""
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>A filled form</title></head>
<body style="font-family: 'Liberation Serif'">
<h1 style="font-family: 'Liberation Sans'">A filled form</h1>
<p>The fields below hold values that the PDF export writes as form fields.</p>
<form action="https://www.example.org/form" method="post">
<p>Name: <input type="text" name="FullName" value="Ada Lovelace" size="30"></p>
<p>City: <input type="text" name="City" value="Zürich" size="30"></p>
<p>Subscribe: <input type="checkbox" name="Subscribe" checked></p>
<p>Colour: <select name="Colour"><option>Red</option><option selected>Green</option>
<option>Blue</option></select></p>
<p>Notes: <textarea name="Notes" rows="2" cols="30">Two lines
of notes, ß and é</textarea></p>
</form>
<p>%s</p>
</body></html>
""" % LATIN


def main():
    out = sys.argv[1]
    for name, text in (("lo-writer.fodt", writer()), ("lo-impress.fodp", impress()), ("lo-form.html", form())):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
