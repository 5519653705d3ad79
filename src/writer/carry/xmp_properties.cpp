// The namespaces and properties of the predefined XMP schemas. ISO 19005-1
// 6.7.9 admits
// the properties of the schemas that the XMP specification of 2004
// defines, ISO 19005-2 6.6.2.3.1 those of its 2005 edition, and both the
// properties of extension schemas that the packet describes. A declared
// namespace of a predefined schema says nothing of the properties used
// under it: producers write later additions there. Part 2 validators take
// xmpMM:OriginalDocumentID (which Adobe's applications write)
// as one of the media management schema's; part 1's do not.
#include "writer/carry/xmp_properties.h"

#include <string.h>

namespace {

// One schema: its namespace and its properties, space-separated and each
// followed by a space; props2 lists what only the 2005 edition adds. A null
// list takes every name (the schemas of image formats, whose properties
// are their tags, and namespaces of structure fields).
struct Schema {
    const char *uri;
    const char *props;
    const char *props2;
};

// The structure types' fields (ResourceRef, ResourceEvent, Dimensions ...).
const char kStructTypes[] = "http://ns.adobe.com/xap/1.0/sType/";
const char kRdfNs[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

const Schema kSchemas[] = {
    {"http://purl.org/dc/elements/1.1/",
     "contributor coverage creator date description format identifier language publisher "
     "relation rights source subject title type ",
     ""},
    {"http://ns.adobe.com/xap/1.0/",
     "Advisory BaseURL CreateDate CreatorTool Identifier MetadataDate ModifyDate Nickname "
     "Thumbnails ",
     "Label Rating "},
    {"http://ns.adobe.com/xap/1.0/rights/", "Certificate Marked Owner UsageTerms WebStatement ",
     ""},
    {"http://ns.adobe.com/xap/1.0/mm/",
     "DerivedFrom DocumentID History InstanceID LastURL ManagedFrom Manager ManageTo ManageUI "
     "ManagerVariant RenditionClass RenditionParams RenditionOf SaveID VersionID Versions ",
     "OriginalDocumentID "},
    {"http://ns.adobe.com/xap/1.0/bj/", "JobRef ", ""},
    {"http://ns.adobe.com/xap/1.0/t/pg/", "MaxPageSize NPages Fonts Colorants PlateNames ", ""},
    {"http://ns.adobe.com/pdf/1.3/", "Keywords PDFVersion Producer ", "Trapped "},
    {"http://ns.adobe.com/photoshop/1.0/",
     "AuthorsPosition CaptionWriter Category City Country Credit DateCreated Headline "
     "Instructions Source State SupplementalCategories TransmissionReference Urgency ColorMode "
     "ICCProfile History ",
     ""},
    {"http://ns.adobe.com/tiff/1.0/", nullptr, nullptr},
    {"http://ns.adobe.com/exif/1.0/", nullptr, nullptr},
    {"http://ns.adobe.com/exif/1.0/aux/", nullptr, nullptr},
    {"http://ns.adobe.com/camera-raw-settings/1.0/", nullptr, nullptr},
    {"http://ns.adobe.com/xmp/1.0/DynamicMedia/", nullptr, nullptr},
    {"http://ns.adobe.com/xap/1.0/g/img/", nullptr, nullptr},
    {kRdfNs, nullptr, nullptr},
    {"http://www.w3.org/XML/1998/namespace", nullptr, nullptr},
    {"adobe:ns:meta/", nullptr, nullptr},
};

struct Span {
    const unsigned char *p;
    int64_t n;
};

struct Decl {
    Span prefix, uri;
};

const int kMaxDecls = 64;

struct Packet {
    const unsigned char *c;
    int64_t len;
    Decl decls[kMaxDecls];
    int ndecls;
    // The prefix "xml" is bound without a declaration.
    Decl xml;
    int rdf;  // RDF's namespace is declared
};

int in_list(const char *list, Span name) {
    for (const char *at = list; *at;) {
        const char *sp = strchr(at, ' ');
        int64_t n = sp ? sp - at : (int64_t)strlen(at);
        if (n == name.n && memcmp(at, name.p, (size_t)n) == 0) return 1;
        if (!sp) break;
        at = sp + 1;
    }
    return 0;
}

// The predefined schema (or namespace of RDF, XML, the wrapper or a
// structure type's fields) at uri, or null.
const Schema *schema_of(Span uri) {
    static const Schema kFields = {kStructTypes, nullptr, nullptr};
    int64_t st = (int64_t)sizeof kStructTypes - 1;
    if (uri.n > st && memcmp(uri.p, kStructTypes, (size_t)st) == 0) return &kFields;
    for (const Schema &s : kSchemas)
        if ((int64_t)strlen(s.uri) == uri.n && memcmp(s.uri, uri.p, (size_t)uri.n) == 0) return &s;
    return nullptr;
}

// Whether property local of the schema at uri is predefined for the part.
int known(Span uri, Span local, int level) {
    const Schema *s = schema_of(uri);
    if (!s) return 0;
    if (!s->props) return 1;
    return in_list(s->props, local) || (level >= 2 && in_list(s->props2, local));
}

int name_char(unsigned char c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '=' && c != '>' && c != '/' &&
        c != '<' && c != '"' && c != '\'';
}

int is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int same(Span a, const char *s) {
    return a.n == (int64_t)strlen(s) && memcmp(a.p, s, (size_t)a.n) == 0;
}

int same_span(Span a, Span b) { return a.n == b.n && memcmp(a.p, b.p, (size_t)a.n) == 0; }

// The next start tag from *at on: the position of its name, or -1 at the
// end. Comments, processing instructions, declarations and end tags are
// passed over.
int64_t next_tag(const Packet *x, int64_t at) {
    const unsigned char *c = x->c;
    for (int64_t i = at; i + 1 < x->len; i++) {
        if (c[i] != '<') continue;
        if (c[i + 1] == '/' || c[i + 1] == '?' || c[i + 1] == '!') {
            const char *end = c[i + 1] == '!' && i + 3 < x->len && c[i + 2] == '-' ? "-->" : ">";
            const unsigned char *e = (const unsigned char *)memmem(
                c + i + 1, (size_t)(x->len - i - 1), end, strlen(end));
            if (!e) return -1;
            i = e - c;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Reads the qualified name at *at: its prefix (empty for none) and local
// part.
int read_qname(const Packet *x, int64_t *at, Span *prefix, Span *local) {
    int64_t i = *at, colon = -1;
    while (i < x->len && name_char(x->c[i])) {
        if (x->c[i] == ':' && colon < 0) colon = i;
        i++;
    }
    if (i == *at) return 0;
    if (colon < 0) {
        *prefix = Span{x->c + *at, 0};
        *local = Span{x->c + *at, i - *at};
    } else {
        *prefix = Span{x->c + *at, colon - *at};
        *local = Span{x->c + colon + 1, i - colon - 1};
    }
    *at = i;
    return 1;
}

// Walks every tag's name and attributes; decl != 0 notes the namespace
// declarations, else each qualified name is judged. 1 when every one
// passes.
int walk(Packet *x, int decl, int level) {
    for (int64_t at = 0; (at = next_tag(x, at)) >= 0;) {
        Span prefix, local;
        if (!read_qname(x, &at, &prefix, &local)) continue;
        for (;;) {
            if (!decl && prefix.n > 0) {
                const Decl *d = nullptr;
                if (same(prefix, "xml")) d = &x->xml;
                for (int k = 0; k < x->ndecls && !d; k++)
                    if (same_span(x->decls[k].prefix, prefix)) d = &x->decls[k];
                if (!same(prefix, "xmlns") && (!d || !known(d->uri, local, level))) return 0;
            }
            while (at < x->len && is_ws(x->c[at])) at++;
            if (!read_qname(x, &at, &prefix, &local)) break;
            while (at < x->len && is_ws(x->c[at])) at++;
            if (at >= x->len || x->c[at] != '=') break;
            at++;
            while (at < x->len && is_ws(x->c[at])) at++;
            if (at >= x->len || (x->c[at] != '"' && x->c[at] != '\'')) break;
            unsigned char q = x->c[at];
            const unsigned char *e =
                (const unsigned char *)memchr(x->c + at + 1, q, (size_t)(x->len - at - 1));
            if (!e) return 0;
            Span value{x->c + at + 1, e - x->c - at - 1};
            at = e - x->c + 1;
            if (decl && (same(prefix, "xmlns") || (prefix.n == 0 && same(local, "xmlns")))) {
                // A packet declares only the namespaces of predefined schemas.
                if (x->ndecls == kMaxDecls || !schema_of(value)) return 0;
                if (same(value, kRdfNs)) x->rdf = 1;
                x->decls[x->ndecls++] = Decl{local, value};
            }
        }
    }
    return 1;
}

}  // namespace

int xmp_packet_predefined(const unsigned char *c, int64_t len, int level) {
    static const char kXmlNs[] = "http://www.w3.org/XML/1998/namespace";
    Packet x;
    x.c = c;
    x.len = len;
    x.ndecls = 0;
    x.rdf = 0;
    x.xml = Decl{Span{(const unsigned char *)"xml", 3},
                 Span{(const unsigned char *)kXmlNs, (int64_t)sizeof kXmlNs - 1}};
    // A packet in UTF-16, whose declarations this does not read, declares
    // no RDF.
    if (!walk(&x, 1, level) || !x.rdf) return 0;
    return walk(&x, 0, level);
}
