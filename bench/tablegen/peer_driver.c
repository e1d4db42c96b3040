/* The peer's side of the side-by-side benchmark: the peer's generated scanner
   and parser, built into the benchmark program with prefixed names, driven
   over a buffer in memory as the peer's own driver drives them in its timed
   part (the same token hook, the same count, the same stop on a string left
   open at a line end). Each run starts the scanner afresh, so the rounds of
   one process run alike. */
#include "peer_driver.h"

#include "c_parser.tab.h"
#include "peer_lex.h"

extern int peer_scan_error;       /* set by the scanner on text that is no token */
static long peer_tokens = 0;      /* tokens handed to the parser */
static int peer_empty_bodies = 0; /* consecutive empty string bodies */
static int peer_stuck = 0;
static int peer_last_token = -1;

/* A string open at a line end gives an empty body at every request: the
   scan stops at the second in a row. */
static inline int note_token(int t)
{
    if (t == STRING_BODY && peer_yyleng == 0) {
        if (++peer_empty_bodies >= 2)
            peer_stuck = 1;
    } else {
        peer_empty_bodies = 0;
    }
    return t;
}

/* The parser's token source (the grammar names it). */
int peer_lex(void)
{
    int t = peer_yylex();
    peer_last_token = t;
    if (t != 0 && !peer_scan_error) {
        peer_tokens++;
        note_token(t);
    }
    return t;
}

/* Called by the grammar's error hook; the benchmark needs only whether the
   text was accepted. */
void peer_syntax_error(void) {}

static int start(char* buffer, long size, YY_BUFFER_STATE* state)
{
    peer_scan_error = 0;
    peer_tokens = 0;
    peer_empty_bodies = 0;
    peer_stuck = 0;
    peer_last_token = -1;
    *state = peer_yy_scan_buffer(buffer, (yy_size_t)size + 2);
    return *state != 0;
}

static void finish(YY_BUFFER_STATE state)
{
    peer_yy_delete_buffer(state);
    peer_yylex_destroy();
}

long peer_bench_scan(char* buffer, long size)
{
    YY_BUFFER_STATE state;
    if (!start(buffer, size, &state))
        return -1;
    long n = 0;
    int t;
    while ((t = peer_yylex()) != 0) {
        if (peer_scan_error)
            break;
        n++;
        note_token(t);
        if (peer_stuck)
            break;
    }
    const int ok = !peer_scan_error && !peer_stuck;
    finish(state);
    return ok ? n : -1;
}

long peer_bench_parse(char* buffer, long size)
{
    YY_BUFFER_STATE state;
    if (!start(buffer, size, &state))
        return -1;
    const int accepted = peer_parse() == 0;
    finish(state);
    return accepted ? peer_tokens : -1;
}
