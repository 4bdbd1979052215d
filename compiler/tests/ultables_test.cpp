// Self-test of the generated system function and index type tables: the
// fixed numbering, the family and caller-mask counts, the rows that carry
// special marks (callbacks, further arguments, ranges) and the look-ups.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string.h>
#include <string>

#include "compiler/wuc_if.h"

using compiler::ul_fcttab;
using compiler::ul_idxtab;

namespace {

// The suite-wide function numbering, as stored in compiled programs.
const char *const fctnames[UL_FCTMAX] = {
    /*   0 */ "abs", "acos", "angclass", "ap_asklayer", "ap_delelem",
    /*   5 */ "ap_elemangchg", "ap_elemfixchg", "ap_elemmirrchg", "ap_elemposchg", "ap_getmincon",
    /*  10 */ "ap_getpickpreflay", "ap_getwidedraw", "ap_highlnet", "ap_partaltmacro", "ap_partnamechg",
    /*  15 */ "ap_pickelem", "ap_setmincon", "ap_setpickpreflay", "ap_setwidedraw", "ap_storepart",
    /*  20 */ "ar_asklayer", "ar_clearpoints", "ar_delelem", "ar_elemangchg", "ar_elemfixchg",
    /*  25 */ "ar_elemlaychg", "ar_elemmirrchg", "ar_elemposchg", "ar_elemsizechg", "ar_getmincon",
    /*  30 */ "ar_getpickpreflay", "ar_getwidedraw", "ar_highlnet", "ar_partnamechg", "ar_pickelem",
    /*  35 */ "ar_setmincon", "ar_setnetattrib", "ar_setpickpreflay", "ar_setplantoplay", "ar_setwidedraw",
    /*  40 */ "ar_storepart", "ar_storepath", "ar_storepoint", "ar_storeuref", "arylength",
    /*  45 */ "asin", "askdbl", "askdist", "askint", "askstr",
    /*  50 */ "atan", "atan2", "atof", "atoi", "kvb_askddbename",
    /*  55 */ "kvb_askddbfname", "kvb_askdirname", "kvb_askfilename", "kvb_askmenu", "kvb_callmenu",
    /*  60 */ "kvb_charsize", "kvb_clearpoints", "kvb_clriactqueue", "kvb_deffuncprog", "kvb_defkeyprog",
    /*  65 */ "kvb_defmenu", "kvb_defmenuprog", "kvb_defmenutext", "kvb_defselmenu", "kvb_endmainmenu",
    /*  70 */ "kvb_endmenu", "kvb_fontcharcnt", "kvb_fontname", "kvb_getactmenu", "kvb_getanglelock",
    /*  75 */ "kvb_getbackgrid", "kvb_getclassbitfield", "kvb_getcolor", "kvb_getcoorddisp", "kvb_getfuncprog",
    /*  80 */ "kvb_getgridlock", "kvb_getinpgrid", "kvb_getkeyprog", "kvb_getmenubitfield", "kvb_getmenuprog",
    /*  85 */ "kvb_getmenutext", "kvb_inittextscreen", "kvb_inpoint", "kvb_loadcoltab", "kvb_loadelem",
    /*  90 */ "kvb_loadfont", "kvb_mtpsize", "kvb_planddbclass", "kvb_planename", "kvb_planfname",
    /*  95 */ "kvb_plannotsaved", "kvb_planwslx", "kvb_planwsly", "kvb_planwsnx", "kvb_planwsny",
    /* 100 */ "kvb_planwsux", "kvb_planwsuy", "kvb_popareachoice", "kvb_popcliparea", "kvb_popclrtool",
    /* 105 */ "kvb_popcolbar", "kvb_popcolchoice", "kvb_popdrawpoly", "kvb_popdrawtext", "kvb_poprestore",
    /* 110 */ "kvb_popsetarea", "kvb_popshow", "kvb_poptext", "kvb_poptextchoice", "kvb_progdir",
    /* 115 */ "kvb_prtdialog", "kvb_readtext", "kvb_redefmainmenu", "kvb_redefmenu", "kvb_resetmenuprog",
    /* 120 */ "kvb_setanglelock", "kvb_setbackgrid", "kvb_setcolor", "kvb_setcoorddisp", "kvb_setgridlock",
    /* 125 */ "kvb_setinpgrid", "kvb_setmousetext", "kvb_settbsize", "kvb_storeelem", "kvb_storekeyiact",
    /* 130 */ "kvb_storemenuiact", "kvb_storemouseiact", "kvb_storepoint", "kvb_storetextiact", "kvb_swconfig",
    /* 135 */ "kvb_tbsize", "kvb_twsize", "kvb_wsmouse", "kvb_wswinlx", "kvb_wswinly",
    /* 140 */ "kvb_wswinux", "kvb_wswinuy", "cam_askplotlayer", "cam_getgenpltparam", "cam_getgerberapt",
    /* 145 */ "cam_getgerberparam", "cam_gethpglparam", "cam_getplotlaycode", "cam_getpowpltparam", "cam_getwidedraw",
    /* 150 */ "cam_plotgerber", "cam_plothpgl", "cam_setgenpltparam", "cam_setgerberapt", "cam_setplotlaycode",
    /* 155 */ "cam_setpowpltparam", "cam_setwidedraw", "cap_blockname", "cap_blocktopflag", "cap_getpartattrib",
    /* 160 */ "cap_getrulecnt", "cap_getrulename", "cap_lastfigelem", "cap_maccoords", "cap_macload",
    /* 165 */ "cap_macrelease", "cap_mactaglink", "cap_nrefsearch", "cap_partplan", "cap_pointpoolidx",
    /* 170 */ "cap_ruleerr", "cap_rulefigatt", "cap_rulefigdet", "cap_ruleplanatt", "cap_ruleplandet",
    /* 175 */ "cap_rulequery", "cap_scanall", "cap_scanfelem", "cap_scanpool", "cap_vecttext",
    /* 180 */ "jyx_asklayer", "jyx_clearpoints", "jyx_delelem", "jyx_elemangchg", "jyx_elemfixchg",
    /* 185 */ "jyx_elemgrpchg", "jyx_elemlaychg", "jyx_elemmirrchg", "jyx_elemposchg", "jyx_elemsizechg",
    /* 190 */ "jyx_getlaydispmode", "jyx_getmincon", "jyx_getpathwidth", "jyx_getpickpreflay", "jyx_getwidedraw",
    /* 195 */ "jyx_highlnet", "jyx_layergrpchg", "jyx_partnamechg", "jyx_pickelem", "jyx_setlaydispmode",
    /* 200 */ "jyx_setmincon", "jyx_setpathwidth", "jyx_setpickpreflay", "jyx_setwidedraw", "jyx_storepart",
    /* 205 */ "jyx_storepath", "jyx_storepoint", "jyx_storepoly", "jyx_storetext", "jyx_storeuref",
    /* 210 */ "ceil", "chdir", "clock", "con_clear", "con_deflogpart",
    /* 215 */ "con_getddbpattrib", "con_getlogpart", "con_setddbpattrib", "con_storepart", "con_storepin",
    /* 220 */ "con_write", "cos", "cosh", "cvtangle", "cvtlength",
    /* 225 */ "ddbcheck", "ddbclassid", "ddbclassscan", "ddbcopyelem", "ddbdelelem",
    /* 230 */ "ddbelemrefcount", "ddbelemrefentry", "ddbupdtime", "dirscan", "existddbelem",
    /* 235 */ "exit", "exp", "fabs", "fclose", "fcloseall",
    /* 240 */ "feof", "fgetc", "fgets", "filesize", "filestat",
    /* 245 */ "filetype", "floor", "fmod", "fopen", "fprintf",
    /* 250 */ "fputc", "fputs", "frexp", "fseterrmode", "vog_asklayer",
    /* 255 */ "vog_clearpoints", "vog_delelem", "vog_elemangchg", "vog_elemfixchg", "vog_elemgrpchg",
    /* 260 */ "vog_elemlaychg", "vog_elemmirrchg", "vog_elemposchg", "vog_elemsizechg", "vog_gentestpoints",
    /* 265 */ "vog_getmincon", "vog_getpathwidth", "vog_getpickpreflay", "vog_getwidedraw", "vog_groupselect",
    /* 270 */ "vog_highlnet", "vog_layergrpchg", "vog_partaltmacro", "vog_partnamechg", "vog_pickelem",
    /* 275 */ "vog_setmincon", "vog_setnetattrib", "vog_setpathwidth", "vog_setpickpreflay", "vog_setplantoplay",
    /* 280 */ "vog_setwidedraw", "vog_storedrill", "vog_storepart", "vog_storepath", "vog_storepoint",
    /* 285 */ "vog_storepoly", "vog_storetext", "vog_storeuref", "get_date", "get_time",
    /* 290 */ "getchr", "getcwd", "getenv", "getstr", "icd_altpinlay",
    /* 295 */ "icd_cellconlay", "icd_cellscan", "icd_cellshr", "icd_ciflayname", "icd_cstdsiz",
    /* 300 */ "icd_defelemname", "icd_deflibname", "icd_drcarc", "icd_drcgrid", "icd_drclaymode",
    /* 305 */ "icd_drcmaxpar", "icd_drcminwidth", "icd_drcrect", "icd_ecnlaymode", "icd_findconpart",
    /* 310 */ "icd_findcontree", "icd_gettreeidx", "icd_grpdisplay", "icd_maccoords", "icd_nrefsearch",
    /* 315 */ "icd_outlinelay", "icd_pindist", "icd_plcxgrid", "icd_plcxoffset", "icd_routcellcnt",
    /* 320 */ "icd_routcellname", "icd_scanall", "icd_scanfelem", "icd_scanpool", "icd_stdlayname",
    /* 325 */ "icd_stdpinlay", "icd_vecttext", "isalnum", "isalpha", "iscntrl",
    /* 330 */ "isdigit", "isgraph", "islower", "isprint", "ispunct",
    /* 335 */ "isspace", "isupper", "isxdigit", "kbhit", "lay_defelemname",
    /* 340 */ "lay_deflibname", "lay_defusrunit", "lay_doclayname", "lay_doclayside", "lay_doclaytext",
    /* 345 */ "lay_figboxtest", "lay_findconpart", "lay_findcontree", "lay_getlevtreenum", "lay_getplanchkparam",
    /* 350 */ "lay_getpowplanetree", "lay_getrulecnt", "lay_getrulename", "lay_gettreeidx", "lay_grpdisplay",
    /* 355 */ "lay_lastfigelem", "lay_maccoords", "lay_macload", "lay_macrelease", "lay_menulaylinecnt",
    /* 360 */ "lay_menulaylinelay", "lay_menulaylinename", "lay_nrefsearch", "lay_plantoplay", "lay_pltmarklay",
    /* 365 */ "lay_ruleerr", "lay_rulefigatt", "lay_rulefigdet", "lay_ruleplanatt", "lay_ruleplandet",
    /* 370 */ "lay_rulequery", "lay_scanall", "lay_scanfelem", "lay_scanpool", "lay_setplanchkparam",
    /* 375 */ "lay_toplayname", "lay_vecttext", "ldexp", "localtime", "log",
    /* 380 */ "log10", "modf", "numstrcmp", "perror", "pow",
    /* 385 */ "printf", "programid", "putchr", "puts", "putstr",
    /* 390 */ "remove", "rename", "rewind", "scanddbenames", "scandirfnames",
    /* 395 */ "xsk_clearpoints", "xsk_conseggrpchg", "xsk_deflibname", "xsk_defloglname", "xsk_defsegbus",
    /* 400 */ "xsk_delconseg", "xsk_delelem", "xsk_elemangchg", "xsk_elemgrpchg", "xsk_elemmirrchg",
    /* 405 */ "xsk_elemposchg", "xsk_elemsizechg", "xsk_pickconseg", "xsk_pickelem", "xsk_setpartattrib",
    /* 410 */ "xsk_storecon", "xsk_storelabel", "xsk_storepart", "xsk_storepoint", "xsk_storepoly",
    /* 415 */ "xsk_storetext", "sin", "sinh", "sprintf", "sqlcmd",
    /* 420 */ "sqlerr", "sqlinit", "sqrt", "stackcount", "strcmp",
    /* 425 */ "strcspn", "strdelchr", "strextract", "strlen", "strlower",
    /* 430 */ "strmatch", "strnset", "strreverse", "strscannext", "strscanprior",
    /* 435 */ "strset", "strspn", "strupper", "synparsefile", "synparseincfile",
    /* 440 */ "synparsestring", "synscaneoln", "synscanline", "synscanstring", "system",
    /* 445 */ "tan", "tanh", "timeconv", "tolower", "toupper",
    /* 450 */ "uliptype", "ulipversion", "ulproginfo", "ulsystem", "vardelete",
    /* 455 */ "varget", "varset",
};

// The position is the index type number, which the tests below use directly: GLOBALVAR is 17 and
// L_FIGURE 42.
const char *const idxnames[UL_IDXMAX] = {
    "KVBPARAM", "C_ATTRIBUTE", "C_BUSTAP", "C_CNET", "C_CONBASE", "C_CONSEG", "C_FIGURE",
    "C_INIREF", "C_LEVEL", "C_MACRO", "C_NREF", "C_POINT", "C_POLY", "C_POOL", "C_REFTEXT",
    "C_TEXT", "C_UREF", "GLOBALVAR", "I_ATTRIBUTE", "I_CNET", "I_CONCHANGE", "I_CPART",
    "I_CPIN", "I_FIGURE", "I_INIREF", "I_LEVEL", "I_LINE", "I_MACRO", "I_NREF", "I_POINT",
    "I_POLY", "I_POOL", "I_REFTEXT", "I_TEXT", "I_UREF", "L_ALTPLNAME", "L_ATTRIBUTE",
    "L_CNET", "L_CONCHANGE", "L_CPART", "L_CPIN", "L_DRILL", "L_FIGURE", "L_INIREF",
    "L_LEVEL", "L_LINE", "L_MACRO", "L_NREF", "L_POINT", "L_POLY", "L_POOL", "L_POWLAYER",
    "L_REFTEXT", "L_TEXT", "L_UREF",
};

// Takes the part before the first underscore as the family if it is in the set, else "std". So
// "kvb_askmenu" gives "kvb", while "get_date" and "abs" both give "std".
std::string family(const char *name)
{
    const char *u = strchr(name, '_');
    std::string pre = u ? std::string(name, u - name) : "";
    static const std::set<std::string> fams = {"ap", "ar", "cam", "cap", "con", "icd",
                                               "jyx", "kvb", "lay", "vog", "xsk"};
    return fams.count(pre) ? pre : "std";
}

} // namespace

// Checks both directions, number to name and name to number, so a row that has moved fails even if
// the look-up agrees with the table.
TEST(SysFctTable, NumbersFollowTheFixedList)
{
    for (int i = 0; i < UL_FCTMAX; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(ul_fcttab[i].name, fctnames[i]);
        EXPECT_EQ(wuc_findsfct(fctnames[i]), i);
    }
    // Misses must give -1: an unknown name, an empty one that sorts before all others, one that
    // differs only in case, and one that sorts behind the last.
    EXPECT_EQ(wuc_findsfct("nosuchfct"), -1);
    EXPECT_EQ(wuc_findsfct(""), -1);
    EXPECT_EQ(wuc_findsfct("Abs"), -1);
    EXPECT_EQ(wuc_findsfct("zzz"), -1);
}

TEST(SysFctTable, FamiliesAndCallerMasks)
{
    // A missing key starts at 0, so the counts need no setup. Both maps add up to UL_FCTMAX, 457,
    // and a new function changes one count in each.
    std::map<std::string, int> fams;
    std::map<int, int> masks;
    for (int i = 0; i < UL_FCTMAX; i++) {
        fams[family(ul_fcttab[i].name)]++;
        masks[ul_fcttab[i].callermask]++;
    }
    const std::map<std::string, int> wantfams = {
        {"std", 126}, {"kvb", 88}, {"con", 8}, {"lay", 38}, {"ar", 24}, {"vog", 34},
        {"ap", 17},   {"cam", 15}, {"cap", 23}, {"xsk", 21}, {"icd", 33}, {"jyx", 30}};
    // The maps are compared whole, so a family that is not listed fails as surely as a wrong
    // count.
    EXPECT_EQ(fams, wantfams);
    // Most counts match one family, such as 0x478 with the 38 lay functions and 0x880 with the 23
    // cap functions. The two largest, 154 and 68, make 222, which is std, kvb and con together
    // (126 + 88 + 8).
    const std::map<int, int> wantmasks = {{0xFFFF, 154}, {0x10FF, 68}, {0x478, 38}, {0x40, 34},
                                          {0x20, 17},    {0x10, 24},   {0x8, 15},   {0x80, 21},
                                          {0x880, 23},   {0x207, 33},  {0x4, 30}};
    EXPECT_EQ(masks, wantmasks);
    // Each program of the suite offers exactly its families.
    const struct {
        int bit;
        std::set<std::string> fams;
    } programs[] = {
        {UL_CALLER_VOG, {"std", "kvb", "con", "lay", "vog"}},
        {UL_CALLER_XSK, {"std", "kvb", "con", "cap", "xsk"}},
        {UL_CALLER_AR, {"std", "kvb", "con", "lay", "ar"}},
        {UL_CALLER_AP, {"std", "kvb", "con", "lay", "ap"}},
        {UL_CALLER_CAM, {"std", "kvb", "con", "lay", "cam"}},
    };
    for (const auto &p : programs) {
        SCOPED_TRACE(p.bit);
        // Tested as an equality, so it works both ways: a function of a listed family must have
        // the program's bit, and one of another family must not. For UL_CALLER_AR, lay_macload
        // needs the bit and cap_macload must lack it.
        for (int i = 0; i < UL_FCTMAX; i++)
            EXPECT_EQ((ul_fcttab[i].callermask & p.bit) != 0,
                      p.fams.count(family(ul_fcttab[i].name)) == 1)
                << ul_fcttab[i].name;
    }
}

TEST(SysFctTable, CallbacksAreMarkedAndNeverCopiedBack)
{
    // Function and the parameter positions (0-based) that take a user function.
    const std::map<std::string, std::set<int>> want = {
        {"dirscan", {2}},
        {"ddbclassscan", {2}},
        {"sqlcmd", {2}},
        {"lay_scanall", {5, 6, 7, 8, 9, 10, 11}},
        {"lay_scanfelem", {6, 7, 8, 9, 10, 11, 12}},
        {"lay_scanpool", {6, 7, 8, 9, 10, 11, 12}},
        {"lay_vecttext", {8}},
        {"cap_scanall", {4, 5, 6, 7}},
        {"cap_scanfelem", {5, 6, 7, 8}},
        {"cap_scanpool", {5, 6, 7, 8}},
        {"cap_vecttext", {6}},
        {"icd_scanall", {5, 6, 7, 8, 9, 10}},
        {"icd_scanfelem", {6, 7, 8, 9, 10, 11}},
        {"icd_scanpool", {6, 7, 8, 9, 10, 11}},
        {"icd_vecttext", {8}},
    };
    // Collected from the table itself. A function without callbacks never enters the map, so it
    // needs no entry in want.
    std::map<std::string, std::set<int>> got;
    for (int i = 0; i < UL_FCTMAX; i++)
        for (int p = 0; p < ul_fcttab[i].parcount; p++)
            if (ul_fcttab[i].pars[p].mode == UL_PASSFCT) {
                got[ul_fcttab[i].name].insert(p);
                // The generator gives a function parameter the type UL_TINT, because "f" names no
                // type of its own.
                EXPECT_EQ(ul_fcttab[i].pars[p].type, UL_TINT);
            }
    // Also fails for a callback in the table that is missing from want, so a new one must be
    // entered there.
    EXPECT_EQ(got, want);
}

TEST(SysFctTable, RowsWithSpecialMarks)
{
    // The set is compared whole: a function that gains or loses its "..." needs a change here.
    std::set<std::string> varargs;
    for (int i = 0; i < UL_FCTMAX; i++)
        if (ul_fcttab[i].varargs)
            varargs.insert(ul_fcttab[i].name);
    EXPECT_EQ(varargs, (std::set<std::string>{"cap_rulequery", "fprintf", "kvb_askmenu",
                                              "lay_rulequery", "printf", "sprintf"}));

    const ul_fctrow &acos = ul_fcttab[wuc_findsfct("acos")];
    EXPECT_EQ(acos.restype, UL_TDBL);
    // Asserted, not just expected, because the next lines read pars[0].
    ASSERT_EQ(acos.parcount, 1);
    // For a number parameter, rngidx holds the range flags. The table's "-1..1" sets both
    // inclusive bits.
    EXPECT_EQ(acos.pars[0].rngidx, UL_RNGGE | UL_RNGLE);
    EXPECT_EQ(acos.pars[0].range.dmin, -1.0);
    EXPECT_EQ(acos.pars[0].range.dmax, 1.0);

    const ul_fctrow &gerber = ul_fcttab[wuc_findsfct("cam_plotgerber")];
    ASSERT_EQ(gerber.parcount, 16);
    // A mixed range: the value must be greater than 1e-05 and may be equal to 0.01.
    EXPECT_EQ(gerber.pars[2].rngidx, UL_RNGGT | UL_RNGLE);
    // An exact comparison is right here, since the generator prints enough digits to give back the
    // same double.
    EXPECT_EQ(gerber.pars[2].range.dmin, 1e-05);
    EXPECT_EQ(gerber.pars[2].range.dmax, 0.01);

    const ul_fctrow &color = ul_fcttab[wuc_findsfct("kvb_setcolor")];
    // An int range is read from imin and imax, which the generator fills from its double bounds;
    // this one also covers a negative bound.
    EXPECT_EQ(color.pars[1].range.imin, -16);
    EXPECT_EQ(color.pars[1].range.imax, 15);

    const ul_fctrow &popshow = ul_fcttab[wuc_findsfct("kvb_popshow")];
    EXPECT_EQ(popshow.pars[0].mode, UL_PASSREF);
    // One bit alone: the range has a lower bound and no upper one. It also shows that a parameter
    // passed by reference can carry a range.
    EXPECT_EQ(popshow.pars[0].rngidx, UL_RNGGE);

    // Index results and parameters carry their index type.
    const ul_fctrow &pp = ul_fcttab[wuc_findsfct("cap_pointpoolidx")];
    // An index result needs two fields: restype says that it is an index, residx says of which
    // type.
    EXPECT_EQ(pp.restype, UL_TIDX);
    EXPECT_EQ(pp.residx, wuc_findidx("C_POOL"));
    const ul_fctrow &del = ul_fcttab[wuc_findsfct("vog_delelem")];
    EXPECT_EQ(del.pars[0].type, UL_TIDX);
    EXPECT_EQ(del.pars[0].mode, UL_PASSREF);
    // For an index parameter the same field holds the index type number in place of range flags,
    // so type must be read before rngidx.
    EXPECT_EQ(del.pars[0].rngidx, wuc_findidx("L_FIGURE"));

    // The macro load takes the macro variable first, as the function reads it.
    const ul_fctrow &macload = ul_fcttab[wuc_findsfct("lay_macload")];
    ASSERT_EQ(macload.parcount, 4);
    // Position matters here: the first of the four parameters must be the L_MACRO index, passed by
    // reference.
    EXPECT_EQ(macload.pars[0].mode, UL_PASSREF);
    EXPECT_EQ(macload.pars[0].rngidx, wuc_findidx("L_MACRO"));

    // Any-type parameters of the global variable functions.
    const ul_fctrow &varget = ul_fcttab[wuc_findsfct("varget")];
    // The type word v, which also stands for a function without a result, here marks a parameter
    // that is not bound to one type.
    EXPECT_EQ(varget.pars[1].type, UL_TVOID);
    EXPECT_EQ(varget.pars[1].mode, UL_PASSREF);

    for (int i = 0; i < UL_FCTMAX; i++) {
        const ul_fctrow &r = ul_fcttab[i];
        // Holds for each row: residx is a type number exactly when the result is an index, and
        // negative otherwise.
        EXPECT_EQ(r.residx >= 0, r.restype == UL_TIDX) << r.name;
        // A null pars is allowed only with a count of 0, so a loop up to parcount never reads
        // through it.
        EXPECT_TRUE(r.parcount == 0 || r.pars) << r.name;
        for (int p = 0; p < r.parcount; p++)
            if (r.pars[p].type == UL_TIDX) {
                // The upper limit matters as well, because the number is used as a subscript into
                // the index type table.
                EXPECT_TRUE(r.pars[p].rngidx >= 0 && r.pars[p].rngidx < UL_IDXMAX) << r.name;
            }
    }
}

TEST(IdxTable, OrderMembersAndLookups)
{
    for (int i = 0; i < UL_IDXMAX; i++) {
        const ul_idxrow &t = ul_idxtab[i];
        SCOPED_TRACE(t.name);
        EXPECT_STREQ(t.name, idxnames[i]);
        EXPECT_EQ(wuc_findidx(idxnames[i]), i);
        // Ends the test if a type has too many members, before its member list is walked.
        ASSERT_LE(t.membercount, UL_IVARMAX);
        // Turns true at the first named member and stays so for the rest of this type, which makes
        // any later unnamed member an error.
        bool named = false;
        for (int m = 0; m < t.membercount; m++) {
            const ul_idxmember &mb = t.members[m];
            // idxtype is a type number for index members and negative for i, d, c and s members.
            EXPECT_EQ(mb.idxtype >= 0, mb.type == UL_TIDX);
            if (!mb.name[0]) {
                EXPECT_FALSE(named) << "unnamed member after a named one";
                // An unnamed member is what permits "of": for each one, wuc_isofidx must accept
                // this type as the outer index and the member's type as the inner.
                EXPECT_EQ(wuc_isofidx(i, mb.idxtype), 1);
                continue;
            }
            // The order is checked among named members only. Once named is true, the member at m -
            // 1 exists and has a name.
            if (named) {
                EXPECT_LT(strcmp(t.members[m - 1].name, mb.name), 0) << mb.name;
            }
            named = true;
            // -9 is no value the look-up should give, not even the -1 of a plain member, so the
            // checks below show that both outputs were really written.
            int type = -9, idx = -9;
            // The result is the member's position within its type, the subscript into members.
            EXPECT_EQ(wuc_findivar(i, mb.name, &type, &idx), m);
            EXPECT_EQ(type, mb.type);
            EXPECT_EQ(idx, mb.idxtype);
        }
        std::string mask = std::string(t.name).substr(0, 2);
        // The masks are those of the matching function families: C_ types have 0x880 like cap, I_
        // types 0x207 like icd, L_ types 0x478 like lay. KVBPARAM and GLOBALVAR have no such
        // prefix and get 0xFFFF.
        int want = mask == "C_" ? 0x880 : mask == "I_" ? 0x207 : mask == "L_" ? 0x478 : 0xFFFF;
        EXPECT_EQ(t.callermask, want);
    }
    // Subscripts from the fixed list: 0 is KVBPARAM, 17 is GLOBALVAR. A member added to or taken
    // from these types changes the count here.
    EXPECT_EQ(ul_idxtab[0].membercount, 5);
    EXPECT_EQ(ul_idxtab[17].membercount, 2);
    EXPECT_EQ(ul_idxtab[42].membercount, 25);   // L_FIGURE is full

    EXPECT_EQ(wuc_findidx("L_NOTHING"), -1);
    // -1 and UL_IDXMAX lie just outside the valid numbers at either end. The first is also what
    // wuc_findidx returns for an unknown name, so its result can be passed on unchecked.
    EXPECT_EQ(wuc_findivar(-1, "NAME", nullptr, nullptr), -1);
    EXPECT_EQ(wuc_findivar(UL_IDXMAX, "NAME", nullptr, nullptr), -1);
    // Unnamed members are stored with an empty name, yet searching for an empty name must not find
    // one.
    EXPECT_EQ(wuc_findivar(wuc_findidx("L_CNET"), "", nullptr, nullptr), -1);
    // The whole name has to match: "NAMES" is not taken for "NAME", which the next line does find
    // at position 2.
    EXPECT_EQ(wuc_findivar(wuc_findidx("L_CNET"), "NAMES", nullptr, nullptr), -1);
    // A hit with null outputs shows that a caller who wants only the position may leave both out.
    EXPECT_EQ(wuc_findivar(wuc_findidx("L_CNET"), "NAME", nullptr, nullptr), 2);
}

// The relation has a direction: L_CPIN of L_ATTRIBUTE is allowed, the reverse is not. The pairs
// include refusals as well as permitted ones.
TEST(IdxTable, OfIndexes)
{
    const struct {
        const char *outer, *inner;
        int allowed;
    } cases[] = {
        {"C_CONBASE", "C_BUSTAP", 1},
        {"C_CNET", "C_BUSTAP", 0},
        {"L_CPART", "L_ALTPLNAME", 1},
        {"L_CPIN", "L_ATTRIBUTE", 1},
        {"L_ATTRIBUTE", "L_CPIN", 0},
        {"L_FIGURE", "L_POOL", 0},          // a named member is no "of" member
        {"C_LEVEL", "C_CNET", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.outer) + " " + c.inner);
        // Both names must exist in the table. A misspelt outer name becomes -1, which also gives
        // 0, so a case that expects 0 would pass without testing its pair.
        EXPECT_EQ(wuc_isofidx(wuc_findidx(c.outer), wuc_findidx(c.inner)), c.allowed);
    }
    // An unknown outer type is answered with "not allowed", the same 0 as for a pair of known
    // types that do not fit.
    EXPECT_EQ(wuc_isofidx(-1, 0), 0);
}
