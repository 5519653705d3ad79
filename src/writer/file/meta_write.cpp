// The output's information dictionary and XMP packet, which say the same
// (ISO 19005-1 6.7.3, ISO 19005-2 6.6.2.3.1): Title = dc:title (x-default),
// Author = dc:creator (its one item), Subject = dc:description
// (x-default), Keywords = pdf:Keywords, Creator = xmp:CreatorTool, Producer
// = pdf:Producer, CreationDate = xmp:CreateDate, ModDate =
// xmp:ModifyDate. Without a date of the input both carry a fixed one, and
// without a Creator the library's name: nothing depends on the clock.
#include <stdio.h>
#include <string.h>

#include "writer/file/docmeta.h"

static const char kProducer[] = "quorvine-pdfa 1.0.0";
static const char kCreator[] = "quorvine-pdfa";
static const MetaDate kFixedDate = {1, 2026, 1, 1, 0, 0, 0, 'Z', 0, 0};

static const MetaDate *date_or_fixed(const MetaDate *d) { return d->set ? d : &kFixedDate; }

static void pdf_date(Buf *b, const MetaDate *d) {
    buf_fmt(b, "(D:%04d%02d%02d%02d%02d%02d", d->y, d->mo, d->d, d->h, d->mi, d->s);
    if (d->tz == 'Z') buf_str(b, "Z");
    if (d->tz == '+' || d->tz == '-') buf_fmt(b, "%c%02d'%02d'", d->tz, d->tzh, d->tzm);
    buf_str(b, ")");
}

static void xmp_date(Buf *b, const MetaDate *d) {
    buf_fmt(b, "%04d-%02d-%02dT%02d:%02d:%02d", d->y, d->mo, d->d, d->h, d->mi, d->s);
    if (d->tz == 'Z') buf_str(b, "Z");
    if (d->tz == '+' || d->tz == '-') buf_fmt(b, "%c%02d:%02d", d->tz, d->tzh, d->tzm);
}

// A text string: a literal one when every character is printable ASCII
// (or a tab or line end, which PDFDocEncoding reads alike), else UTF-16BE
// after its mark.
static void pdf_text(Buf *b, const uint32_t *cp, int64_t n) {
    int ascii = 1;
    for (int64_t i = 0; i < n && ascii; i++)
        ascii = (cp[i] >= 0x20 && cp[i] < 0x7F) || cp[i] == 9 || cp[i] == 10 || cp[i] == 13;
    if (!ascii) {
        buf_str(b, "<FEFF");
        for (int64_t i = 0; i < n; i++) {
            uint32_t u = cp[i];
            if (u >= 0x10000)
                buf_fmt(b, "%04X%04X", 0xD800 + ((u - 0x10000) >> 10),
                        0xDC00 + ((u - 0x10000) & 0x3FF));
            else
                buf_fmt(b, "%04X", u);
        }
        buf_str(b, ">");
        return;
    }
    buf_str(b, "(");
    for (int64_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)cp[i];
        // Text that reads as "obj" or "stream" keeps a reader that scans the
        // file for objects (its table damaged) from taking it for one: its
        // first letter is written as an octal escape.
        if ((c == 'o' && i + 2 < n && cp[i + 1] == 'b' && cp[i + 2] == 'j') ||
            (c == 's' && i + 5 < n && cp[i + 1] == 't' && cp[i + 2] == 'r' && cp[i + 3] == 'e' &&
             cp[i + 4] == 'a' && cp[i + 5] == 'm')) {
            buf_str(b, c == 'o' ? "\\157" : "\\163");
            continue;
        }
        const char *esc = c == '(' ? "\\("
            : c == ')'             ? "\\)"
            : c == '\\'            ? "\\\\"
            : c == 9               ? "\\t"
            : c == 10              ? "\\n"
            : c == 13              ? "\\r"
                                   : nullptr;
        if (esc)
            buf_str(b, esc);
        else
            buf_bytes(b, &c, 1);
    }
    buf_str(b, ")");
}

// Text as XML character data or attribute value: UTF-8, the markup
// characters as entities, and tab and line ends as character references so
// that a parser's normalisation of white space keeps them.
static void xml_text(Buf *b, const uint32_t *cp, int64_t n) {
    for (int64_t i = 0; i < n; i++) {
        uint32_t u = cp[i];
        unsigned char s[4];
        if (u == '&')
            buf_str(b, "&amp;");
        else if (u == '<')
            buf_str(b, "&lt;");
        else if (u == '>')
            buf_str(b, "&gt;");
        else if (u == '"')
            buf_str(b, "&quot;");
        else if (u < 0x20)
            buf_fmt(b, "&#%u;", u);
        else if (u < 0x80) {
            s[0] = (unsigned char)u;
            buf_bytes(b, s, 1);
        } else if (u < 0x800) {
            s[0] = (unsigned char)(0xC0 | u >> 6);
            s[1] = (unsigned char)(0x80 | (u & 0x3F));
            buf_bytes(b, s, 2);
        } else if (u < 0x10000) {
            s[0] = (unsigned char)(0xE0 | u >> 12);
            s[1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            s[2] = (unsigned char)(0x80 | (u & 0x3F));
            buf_bytes(b, s, 3);
        } else {
            s[0] = (unsigned char)(0xF0 | u >> 18);
            s[1] = (unsigned char)(0x80 | ((u >> 12) & 0x3F));
            s[2] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            s[3] = (unsigned char)(0x80 | (u & 0x3F));
            buf_bytes(b, s, 4);
        }
    }
}

static void ascii_points(const char *s, uint32_t *cp, int64_t *n) {
    for (*n = 0; s[*n]; (*n)++) cp[*n] = (unsigned char)s[*n];
}

void meta_info_entries(Buf *b, const DocMeta *m) {
    uint32_t fixed[32];
    int64_t nf = 0;
    buf_str(b, "/Producer (quorvine-pdfa 1.0.0)\n   /Creator ");
    if (m->text[kMetaCreator]) {
        pdf_text(b, m->text[kMetaCreator], m->ntext[kMetaCreator]);
    } else {
        ascii_points(kCreator, fixed, &nf);
        pdf_text(b, fixed, nf);
    }
    buf_str(b, "\n   /CreationDate ");
    pdf_date(b, date_or_fixed(&m->created));
    buf_str(b, " /ModDate ");
    pdf_date(b, date_or_fixed(&m->modified));
    static const char *const kKeys[4] = {"Title", "Author", "Subject", "Keywords"};
    for (int k = 0; k < 4; k++) {
        if (!m->text[k]) continue;
        buf_fmt(b, "\n   /%s ", kKeys[k]);
        pdf_text(b, m->text[k], m->ntext[k]);
    }
}

// ISO 19005-1 6.7.3: every information-dictionary entry is mirrored in the
// packet. The xpacket begin attribute holds the UTF-8 byte-order mark;
// pdfaid:part stays an attribute of the one rdf:Description, where every
// reader of the claimed part looks first.
void meta_packet(Buf *b, const DocMeta *m, int level) {
    buf_str(b,
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"quorvine-pdfa 1.0.0\">\n"
            " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "  <rdf:Description rdf:about=\"\"\n"
            "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
            "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
            "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
            "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n");
    buf_fmt(b, "   pdfaid:part=\"%d\" pdfaid:conformance=\"B\"\n", level);
    buf_str(b, "   dc:format=\"application/pdf\" xmp:CreatorTool=\"");
    if (m->text[kMetaCreator])
        xml_text(b, m->text[kMetaCreator], m->ntext[kMetaCreator]);
    else
        buf_str(b, kCreator);
    buf_str(b, "\"\n   xmp:CreateDate=\"");
    xmp_date(b, date_or_fixed(&m->created));
    buf_str(b, "\" xmp:ModifyDate=\"");
    xmp_date(b, date_or_fixed(&m->modified));
    buf_fmt(b, "\" pdf:Producer=\"%s\"", kProducer);
    if (m->text[kMetaKeywords]) {
        buf_str(b, "\n   pdf:Keywords=\"");
        xml_text(b, m->text[kMetaKeywords], m->ntext[kMetaKeywords]);
        buf_str(b, "\"");
    }
    int elements = m->text[kMetaTitle] || m->text[kMetaAuthor] || m->text[kMetaSubject];
    buf_str(b, elements ? ">\n" : "/>\n");
    static const struct {
        int k;
        const char *open, *close;
    } kElems[3] = {
        {kMetaTitle, "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">",
         "</rdf:li></rdf:Alt></dc:title>\n"},
        {kMetaAuthor, "   <dc:creator><rdf:Seq><rdf:li>", "</rdf:li></rdf:Seq></dc:creator>\n"},
        {kMetaSubject, "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">",
         "</rdf:li></rdf:Alt></dc:description>\n"},
    };
    for (int e = 0; e < 3; e++) {
        if (!m->text[kElems[e].k]) continue;
        buf_str(b, kElems[e].open);
        xml_text(b, m->text[kElems[e].k], m->ntext[kElems[e].k]);
        buf_str(b, kElems[e].close);
    }
    if (elements) buf_str(b, "  </rdf:Description>\n");
    buf_str(b, " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n");
}
