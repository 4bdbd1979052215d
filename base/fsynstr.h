// Scanner and parser of SQL statement texts. The scanner cuts a text into
// tokens (numbers below); the parser checks one statement against the
// grammar and reports what it recognises as a sequence of semantic actions
// (DS_A* codes) to a function of the caller, which builds and runs the
// statement. Nothing here touches a file.
//
// Grammar (keywords exactly as in ds_keywords: statement words and types in
// lower case, operator words in upper case):
//   stmt     create table NAME ( NAME TYPE { , NAME TYPE } ) ;
//            drop table NAME ;
//            insert into NAME values ( VALUE { , VALUE } ) ;
//            delete from NAME { , NAME } [ where COND ] ;
//            select [ FIELD { , FIELD } ] from NAME { , NAME } [ where COND ] ;
//            help ;   |   help NAME ;
//            and then the end of the text.
//   TYPE     integer | float | string | date | boolean
//   FIELD    NAME | NAME . NAME
//   COND     ANDPART [ OR COND ]
//   ANDPART  NOTPART { AND NOTPART }
//   NOTPART  NOT NOTPART | ( COND ) | EXPR CMP EXPR
//   CMP      = <> > >= < <= LIKE NEXTTO PREVTO
//   EXPR     TERM { + | - TERM }
//   TERM     FACTOR { * | / | % FACTOR }
//   FACTOR   VALUE | FIELD | ( EXPR ) | UPPER ( EXPR ) | LOWER ( EXPR )
//   VALUE    'string' | NUMBER | - NUMBER | NUMBER / NUMBER / NUMBER (day,
//            month, year) | TRUE | FALSE | NULL | nothing (an empty value)
// A "-" where a factor begins is always the sign of a number, and a number
// followed by "/" always begins a date: a division needs a field or a
// parenthesised expression on its left.
//
// Tokens: an identifier is a letter or "_" and then letters, digits and
// "_"; a number is a digit and then letters (taken in upper case), digits
// and "."; a string runs from a quote to the next lone quote, a doubled quote
// standing for one quote character (control characters are dropped, the end
// of the text also ends it); "/*" to "*/" is a comment, one left open ends
// the text. A token is at most DS_MAXTOKEN characters.
//
// A syntax error is reported at the first token that no statement can
// continue with (its text in ds_scanstr), whatever actions ran before it.
#ifndef BASE_FSYNSTR_H
#define BASE_FSYNSTR_H

#define DS_MAXTOKEN 200     // characters of a token; longer is status DS_ETOKEN
#define DS_MAXSTACK 2000    // pending grammar symbols; more is status DS_ESTACK

// Token numbers.
#define DS_TEND 0           // end of the text
#define DS_TOTHER 1         // any character that begins no token
#define DS_TNAME 2
#define DS_TNUMBER 3
#define DS_TSTRING 4        // in single quotes
#define DS_TDSTRING 5       // in double quotes (no statement takes one)
#define DS_TKEYWORD 8       // first keyword: DS_TKEYWORD + index in ds_keywords
#define DS_TOP2 35          // first two-character operator
#define DS_TOP1 38          // first one-character operator
#define DS_TNONTERM 51      // symbols from here on are the grammar's own

// Keyword tokens.
enum {
    DS_KCREATE = 8, DS_KTABLE, DS_KDROP, DS_KINSERT, DS_KINTO, DS_KVALUES, DS_KDELETE,
    DS_KFROM, DS_KSELECT, DS_KHELP, DS_KINTEGER, DS_KFLOAT, DS_KSTRING, DS_KDATE,
    DS_KBOOLEAN, DS_KWHERE, DS_KOR, DS_KAND, DS_KNOT, DS_KLIKE, DS_KNEXTTO, DS_KPREVTO,
    DS_KUPPER, DS_KLOWER, DS_KNULL, DS_KTRUE, DS_KFALSE
};
// Operator tokens.
enum {
    DS_ONE = 35, DS_OGE, DS_OLE,
    DS_OLPAR = 38, DS_ORPAR, DS_OSEMI, DS_OCOMMA, DS_OEQ, DS_OGT, DS_OLT, DS_OPLUS,
    DS_OMINUS, DS_OSTAR, DS_OSLASH, DS_OPERCENT, DS_ODOT
};

#define DS_NKEYWORDS 27
#define DS_NOP2 3
#define DS_NOP1 13
extern const char *const ds_keywords[DS_NKEYWORDS];
extern const char *const ds_op2[DS_NOP2];
extern const char ds_op1[DS_NOP1 + 1];
extern const char *const ds_comment[2];

// Parser statuses (ds_errstat).
#define DS_ESTACK 2         // more than DS_MAXSTACK pending symbols
#define DS_EUNDER 3         // stack underflow (an internal fault)
#define DS_EACTION 5        // an action failed; its module holds the reason
#define DS_ETOKEN 129       // a token longer than DS_MAXTOKEN characters
#define DS_ESYNTAX 130      // the token in ds_scanstr continues no statement

// Semantic actions, in the order a statement recognises them. TEXT is the
// token text handed to the action (a name, a number or a string's content).
enum {
    DS_AOPEN = 1,      // arg 1 read/write (after "table", "into", "from" of a
                       // changing statement), 0 read-only (first token after
                       // "select" or "help")
    DS_ATABSTART,      // TEXT table name (at the "(" of a create)
    DS_ATYPE,          // arg field type 2..6
    DS_ATABENTRY,      // TEXT field name (after its type)
    DS_ATABEND,        // end of a create
    DS_ATABDROP,       // TEXT table name
    DS_ATABLE,         // TEXT a table of an insert, delete or select
    DS_AVALUEINIT,     // "(" of an insert
    DS_ASTOREVALUE,    // after each value of an insert
    DS_AENDVALUES,     // end of an insert
    DS_AENDDELETE,     // end of a delete
    DS_AINITSELECT,    // start of a select
    DS_ATABLENAME,     // TEXT the qualifier of a field
    DS_AFIELDNAME,     // TEXT a field name (qualified when DS_ATABLENAME preceded it)
    DS_ASELFIELD,      // the field becomes a selected field
    DS_AENDSELECT,     // end of a select
    DS_AHELP,          // help on all tables
    DS_AHELPTAB,       // TEXT the table
    DS_ASTRVALUE,      // TEXT the string
    DS_ANUMBER,        // TEXT the number
    DS_ANEGATE,        // the number is negative
    DS_ANUMVALUE,      // the number becomes the pending value
    DS_ADAYVALUE,      // the number is a day, month, year; after the year the
    DS_AMONTHVALUE,    //   date becomes the pending value
    DS_AYEARVALUE,
    DS_ATRUE, DS_AFALSE,
    DS_ABOOLVALUE,     // the truth value becomes the pending value
    DS_AEMPTYVALUE,    // NULL, or no value at all
    DS_ASETTERMFIELD,  // the field becomes the pending operand
    DS_AAREND,         // arg 0: push the pending operand; 1..5, 6, 7 close an operator
    DS_AAROP,          // arg 1 + 2 - 3 * 4 / 5 % 6 UPPER 7 LOWER: open an operator
    DS_ACOMPOP,        // arg 1 = 254 <> 2 > 252 >= 3 < 253 <= 4 LIKE 5 NEXTTO 6 PREVTO
    DS_ACOMPEND,       // the comparison's right side is complete
    DS_AEXPREND,       // arg 1 push the comparison; 2 AND, 3 OR close a node
    DS_AEXPROP         // arg 2 AND, 3 OR open a node; 4 wraps the last in NOT
};

// Receives the actions; returns 0 to go on, -1 to stop the parse (status
// DS_EACTION).
typedef int (*ds_actfunc)(int action, int arg, const char *text);

extern int ds_errstat;
extern char ds_scanstr[DS_MAXTOKEN + 1];   // text of the last token read

// Parses one statement, calling act for every action. 0, or -1 with
// ds_errstat.
int ds_parsestr(const char *text, ds_actfunc act);

// The scanner on its own: tokens of text one after another (tests).
// Returns the token number, -1 with DS_ETOKEN; the text is in ds_scanstr.
void ds_scaninit(const char *text);
int ds_scanitem();

// Writes s as a string literal (quotes around, every quote doubled) into
// out of cap bytes; returns its length, or -1 when it does not fit.
int ds_quotestr(const char *s, char *out, int cap);

// Forgets every state (tests).
void ds_reset();

#endif
