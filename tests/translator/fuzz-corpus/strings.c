/* Literals with escaped quotes and backslashes, plus empty, adjacent and wide strings. */
char *s = "", *t = "a" "b", *u = L"wide";
char *escaped = "quote \" and backslash \\ and tab\t";
char c1 = '\'', c2 = '"', c3 = '\\';
void g(void) { puts("hello, world\n"); printf("%s: %d\n", "", 42); }
