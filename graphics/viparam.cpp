// Parameter dialog of pull-down mode: one row per field (toggle, integer,
// real or text), checked while typing and read back on acceptance.
#include "graphics/visifmot.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"

#include "base/memalloc.h"

#include <Xm/Xm.h>
#include <Xm/BulletinB.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Builds a modal Motif dialog from an array of field descriptors and writes accepted values back
// into that array. vi_dialaskparams creates one row per descriptor and hands each number field its
// parslot as client data, through which livecheck finds the descriptor and the shared parctx while
// the user types. showvalue divides stored values by the factor from unitof, and livecheck and
// readback multiply typed values by it. Descriptors change only in readback, which runs after
// acceptance, so a cancelled dialog leaves them untouched. The context and its slots must exist as
// long as the widgets can call back.
struct parctx;

// One field's widget and what its live check needs.
struct parslot {
    Widget w;
    int index;
    parctx *ctx;
};

struct parctx {
    vi_paramdesc *pars;
    parslot *slots;
    int n;
    int inch;
    double cumm;
    int setting;          // the check is putting corrected text back
};

const double degree = M_PI / 180;

int ftype(const vi_paramdesc &p)
{
    return p.flags == VI_PTOGGLE ? VI_PTOGGLE : (p.flags & VI_PTYPEMASK);
}

// Stored units of one displayed unit of a real field.
double unitof(const parctx *c, const vi_paramdesc &p)
{
    // The factors multiply. With inch set and cumm 0.001 a length gets 0.001 * 25.4 = 0.0254, so a
    // typed 2 is stored as 0.0508.
    double u = 1;
    if (p.flags & VI_PLENGTH)
        u *= c->inch ? c->cumm * 25.4 : c->cumm;
    if (p.flags & VI_PANGLE)
        u *= degree;
    return u;
}

// The field text of the stored value, as on opening.
void showvalue(const parctx *c, const vi_paramdesc &p, char *out, size_t n)
{
    // The division undoes the scaling in readback: a stored 0.0508 with factor 0.0254 is shown as
    // 2.000.
    if (ftype(p) == VI_PINT)
        snprintf(out, n, "%d", p.ival);
    else
        snprintf(out, n, "%.3f", p.dval / unitof(c, p));
}

// Corrects the text of a number field in place: a unit character converts
// the number before it, any other stray character is removed. 1 if changed.
int correcttext(const parctx *c, const vi_paramdesc &p, char *t, size_t cap)
{
    int real = ftype(p) == VI_PREAL, changed = 0;
    // Each pass deals with the first unacceptable character and then rescans from the start, so
    // "1a2b" becomes "12b" and then "12". The loop ends because every removal shortens the text
    // and a conversion returns at once.
    for (;;) {
        char *q = t;
        for (; *q; q++) {
            char ch = *q;
            if ((ch >= '0' && ch <= '9') || ch == ' ' || (real && ch == '.') ||
                ((ch == '+' || ch == '-') && (p.flags & VI_PSIGN)))
                continue;
            break;
        }
        if (!*q)
            return changed;
        changed = 1;
        char ch = *q;
        double v = 0;
        int conv = 0;
        // A unit character counts only when it differs from the dialog's own unit. Without inch,
        // 2" becomes 50.800; with inch, 25.4m becomes 1.000; in an angle field 1r becomes 57.296.
        // In other cases the character is removed as a stray one.
        if (real && (p.flags & VI_PLENGTH) && !c->inch && ch == '"')
            conv = 1, v = 25.4;
        else if (real && (p.flags & VI_PLENGTH) && c->inch && ch == 'm')
            conv = 1, v = 1 / 25.4;
        else if (real && (p.flags & VI_PANGLE) && (ch == 'r' || ch == 'R'))
            conv = 1, v = 1 / degree;
        if (conv) {
            *q = 0;
            // The text was cut at the unit character, so whatever followed it is dropped. atof has
            // finished before snprintf starts to write, which lets both use the same buffer.
            snprintf(t, cap, "%.3f", atof(t) * v);
            return 1;
        }
        // The extra 1 moves the terminating null along with the rest.
        memmove(q, q + 1, strlen(q + 1) + 1);
    }
}

void livecheck(Widget w, XtPointer client, XtPointer)
{
    parslot *s = static_cast<parslot *>(client);
    parctx *c = s->ctx;
    // Putting corrected text into the field fires the value-changed callback again. The flag makes
    // that nested call return before it corrects anything.
    if (c->setting)
        return;
    vi_paramdesc &p = c->pars[s->index];
    char *raw = XmTextFieldGetString(w);
    char t[64];
    snprintf(t, sizeof t, "%s", raw ? raw : "");
    XtFree(raw);
    int changed = correcttext(c, p, t, sizeof t);
    // A blank field is not checked against the limits, so the user can empty it before typing a
    // new number.
    if ((p.flags & (VI_PMINTYPE | VI_PMAXTYPE)) && strspn(t, " ") < strlen(t)) {
        int out = 0;
        if (ftype(p) == VI_PINT) {
            long v = strtol(t, nullptr, 10);
            out = ((p.flags & VI_PMINTYPE) && v < p.imin) ||
                  ((p.flags & VI_PMAXTYPE) && v > p.imax);
        } else {
            // dmin and dmax are in stored units, so the typed number is scaled before the
            // comparison.
            double v = atof(t) * unitof(c, p);
            out = ((p.flags & VI_PMINTYPE) && v < p.dmin) ||
                  ((p.flags & VI_PMAXTYPE) && v > p.dmax);
        }
        if (out) {
            // Falls back to the descriptor's value, which is still the one from opening. With ival
            // 50 and a typing maximum of 100, entering 101 puts 50 back.
            showvalue(c, p, t, sizeof t);
            changed = 1;
        }
    }
    if (changed) {
        c->setting = 1;
        XmTextFieldSetString(w, t);
        XmTextFieldSetInsertionPosition(w, (XmTextPosition)strlen(t));
        c->setting = 0;
    }
}

// Reads one field back into its descriptor.
void readback(const parctx *c, vi_paramdesc &p, Widget w)
{
    int type = ftype(p);
    if (type == VI_PTOGGLE) {
        p.ival = XmToggleButtonGadgetGetState(w) ? 1 : 0;
        return;
    }
    char *t = XmTextFieldGetString(w);
    if (!t)
        return;
    // A blank number field keeps the descriptor's old value, while a blank text field is copied
    // like any other text.
    int blank = strspn(t, " ") == strlen(t);
    if (type == VI_PTEXT) {
        if (p.text && p.textlen >= 0) {
            // strncpy adds no terminator when the text fills textlen characters, so the next line
            // sets it; the buffer needs textlen + 1 bytes.
            strncpy(p.text, t, (size_t)p.textlen);
            p.text[p.textlen] = 0;
        }
    } else if (type == VI_PINT && !blank) {
        long v = strtol(t, nullptr, 10);
        // A number outside an acceptance limit is dropped without a message and the old value
        // stays. With VI_PMAXACC and imax 10, typing 12 leaves ival as it was.
        if (!((p.flags & VI_PMINACC) && v < p.imin) && !((p.flags & VI_PMAXACC) && v > p.imax))
            p.ival = (int32_t)v;
    } else if (type == VI_PREAL && !blank) {
        double v = atof(t) * unitof(c, p);
        if (!((p.flags & VI_PMINACC) && v < p.dmin) && !((p.flags & VI_PMAXACC) && v > p.dmax))
            p.dval = v;
    }
    XtFree(t);
}

} // namespace

int vi_dialaskparams(vi_paramdesc *pars, int n, const char *title, int inch, double cumm)
{
    // n may be 0, even with a null array; the dialog then has just its two buttons.
    if (!vi_dialsupport() || n < 0 || (n > 0 && !pars))
        return -1;
    parctx c = {pars, nullptr, n, inch, cumm, 0};
    // Asks for at least one slot, so n = 0 does not request zero bytes and a null result can be
    // taken as lack of memory.
    c.slots = static_cast<parslot *>(m_malloc(sizeof(parslot) * (size_t)(n > 0 ? n : 1)));
    if (!c.slots) {
        vi_sizeerr();
        return -1;
    }
    if (!title || !*title)
        title = vi_msg(VM_ASKPARAMS);
    XmString xt = XmStringCreateLocalized(const_cast<char *>(title));
    Arg a[3];
    XtSetArg(a[0], XmNdialogTitle, xt);
    XtSetArg(a[1], XmNnoResize, True);
    // By default a bulletin board unmanages itself when one of its buttons is activated. Here that
    // is left to the code after the wait loop.
    XtSetArg(a[2], XmNautoUnmanage, False);
    Widget bb = XmCreateBulletinBoardDialog(gr_toplevel, const_cast<char *>("params"), a, 3);
    XmStringFree(xt);
    XtAddCallback(bb, XmNunmapCallback, vi_unmapcb, nullptr);
    Dimension mh = 0;
    XtVaGetValues(bb, XmNmarginHeight, &mh, nullptr);
    int y = mh;
    grw_setbuffer(1);
    for (int i = 0; i < n; i++) {
        vi_paramdesc &p = pars[i];
        char label[65];
        snprintf(label, sizeof label, "%s", p.label);
        parslot &s = c.slots[i];
        s.index = i;
        s.ctx = &c;
        Dimension h = 0;
        if (ftype(p) == VI_PTOGGLE) {
            s.w = XtVaCreateManagedWidget(label, xmToggleButtonGadgetClass, bb, XmNy, (XtArgVal)y,
                                          XmNset, (XtArgVal)(p.ival ? True : False), nullptr);
            XtVaGetValues(s.w, XmNheight, &h, nullptr);
        } else {
            int type = ftype(p);
            int num = type == VI_PINT || type == VI_PREAL;
            // Widths are in pixels and maxlen in characters. A field that is neither number nor
            // text gets a narrow box that accepts no typing.
            int width = num ? 150 : type == VI_PTEXT ? 200 : 10;
            int maxlen = num ? 11 : type == VI_PTEXT ? (p.textlen > 0 ? p.textlen : 0) : 0;
            char init[256] = "";
            if (num)
                showvalue(&c, p, init, sizeof init);
            else if (type == VI_PTEXT && p.text)
                snprintf(init, sizeof init, "%s", p.text);
            s.w = XtVaCreateManagedWidget(label, xmTextFieldWidgetClass, bb, XmNy, (XtArgVal)y,
                                          XmNwidth, (XtArgVal)width, XmNmaxLength,
                                          (XtArgVal)maxlen, XmNvalue, init,
                                          XmNuserData, (XtPointer)(intptr_t)i, nullptr);
            XmTextFieldSetInsertionPosition(s.w, (XmTextPosition)strlen(init));
            // The slot's address stays valid because the array is never reallocated while the
            // dialog exists.
            if (num)
                XtAddCallback(s.w, XmNvalueChangedCallback, livecheck, &s);
            Dimension tmh = 0;
            XtVaGetValues(s.w, XmNheight, &h, XmNmarginHeight, &tmh, nullptr);
            XtVaCreateManagedWidget(label, xmLabelGadgetClass, bb, XmNx, (XtArgVal)(width + 15),
                                    XmNy, (XtArgVal)(y + tmh), nullptr);
        }
        y += h;
    }
    Widget ok = XtVaCreateManagedWidget(vi_msg(VM_POKBUT), xmPushButtonWidgetClass, bb, XmNy,
                                        (XtArgVal)(y + 5), nullptr);
    // The OK button's width depends on its message text, so it is measured first: a width of 60
    // puts the cancel button at x = 80.
    Dimension okw = 0;
    XtVaGetValues(ok, XmNwidth, &okw, nullptr);
    Widget cancel = XtVaCreateManagedWidget(vi_msg(VM_PEXITBUT), xmPushButtonWidgetClass, bb,
                                            XmNy, (XtArgVal)(y + 5), XmNx, (XtArgVal)(okw + 20),
                                            nullptr);
    XtAddCallback(ok, XmNactivateCallback, vi_acceptcb, nullptr);
    XtAddCallback(cancel, XmNactivateCallback, vi_cancelcb, nullptr);
    XtVaSetValues(bb, XmNdefaultButton, ok, XmNcancelButton, cancel, nullptr);

    XtManageChild(bb);
    // Both flags are shared with the other dialogs. Values left by an earlier one would end the
    // loops below at once.
    seldone = selunmap = 0;
    // The dialog takes the keyboard focus once it is on the screen.
    gr_focus focus = {};
    while (seldone == 0) {
        gr_takefocus(&focus, XtWindow(XtParent(bb)));
        callidle();
    }
    int accepted = seldone == 1;
    // The values are fetched while the field widgets still exist; cancel or a window close skips
    // this.
    if (accepted)
        for (int i = 0; i < n; i++)
            readback(&c, pars[i], c.slots[i].w);
    if (XtIsManaged(bb))
        XtUnmanageChild(bb);
    // The focus is given back only after the unmap callback has reported the dialog gone.
    while (!selunmap)
        callidle();
    gr_givefocus(&focus);
    grw_setbuffer(0);
    // Destroys the dialog shell that was created around the bulletin board, and with it all rows.
    // The slots are freed afterwards because the callbacks refer to them.
    XtDestroyWidget(XtParent(bb));
    m_free(c.slots);
    return accepted ? 0 : -1;
}
