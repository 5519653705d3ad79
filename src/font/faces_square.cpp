// The added square is a Type 2 charstring: its advance (less the Private
// DICT's nominalWidthX) as the first operand of the first rmoveto, an outer
// contour drawn counterclockwise and an inner one clockwise (a hole under
// the nonzero winding rule), each closed by the next moveto or endchar.
// hlineto (6) and vlineto (7) alternate horizontal and vertical lines from
// their first operand's direction; rmoveto is 21, endchar 14.
#include "font/faces_square.h"

#include <string.h>

#include "font/cff.h"
#include "font/showable.h"

// The Private DICT's nominalWidthX (21; 0 when absent) of the face's CFF,
// through its Top DICT; 0 (nothing read) when the program cannot be read.
static int nominal_width(const CffFont *f, double *nominal) {
    const unsigned char *d = f->data;
    uint64_t len = f->len;
    CffIndex names, top;
    uint64_t tb, te;
    CffTop t;
    if (len < 4 || !cff_index_at(d, len, d[2], &names) || !cff_index_at(d, len, names.end, &top) ||
        !cff_index_item(d, &top, 0, &tb, &te) || !cff_read_top(d + tb, te - tb, &t) ||
        t.priv_off < 0 || t.priv_size < 0 || (uint64_t)t.priv_off > len ||
        (uint64_t)t.priv_size > len - (uint64_t)t.priv_off)
        return 0;
    *nominal = 0;
    uint64_t pos = 0;
    CffDictEntry e;
    int r;
    while ((r = cff_dict_next(d + t.priv_off, (uint64_t)t.priv_size, &pos, &e)) > 0)
        if (e.op == 21 && e.n >= 1) *nominal = e.operands[e.n - 1];
    return r == 0;
}

// A Type 2 charstring number.
static unsigned char *put_num(unsigned char *p, int v) {
    if (v >= -107 && v <= 107) {
        *p++ = (unsigned char)(v + 139);
    } else if (v >= 108 && v <= 1131) {
        v -= 108;
        *p++ = (unsigned char)((v >> 8) + 247);
        *p++ = (unsigned char)(v & 0xFF);
    } else if (v <= -108 && v >= -1131) {
        v = -v - 108;
        *p++ = (unsigned char)((v >> 8) + 251);
        *p++ = (unsigned char)(v & 0xFF);
    } else {
        *p++ = 28;
        *p++ = (unsigned char)((v >> 8) & 0xFF);
        *p++ = (unsigned char)(v & 0xFF);
    }
    return p;
}

int face_square_charstring(int face, unsigned char out[64]) {
    double nominal;
    if (face_added_square(face) < 0 || !nominal_width(&face_font(face)->cff, &nominal)) return 0;
    // The outer square 450 units wide on the baseline from x 75, the
    // stroke 40.
    const int side = 450, stroke = 40, inner = side - 2 * stroke;
    unsigned char *p = out;
    p = put_num(p, kAddedSquareWidth - (int)nominal);
    p = put_num(p, 75);
    p = put_num(p, 0);
    *p++ = 21;
    p = put_num(put_num(put_num(p, side), side), -side);
    *p++ = 6;
    p = put_num(put_num(p, stroke), -(side - stroke));
    *p++ = 21;
    p = put_num(put_num(put_num(p, inner), inner), -inner);
    *p++ = 7;
    *p++ = 14;
    return (int)(p - out);
}
