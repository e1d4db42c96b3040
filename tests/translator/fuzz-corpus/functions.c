/* Defines functions in prototype, implicit-int and old parameter styles, around loops, switch and
   goto. */
int compute(int a, char *s)
{
    int i, total = 0;
    register char c = '\0';
    for (i = 0; i < a; i++)
        total += s[i] * 2 - (i << 1);
    while (total > 100) total /= 2;
    do { total--; } while (total & 1);
    switch (a) {
    case 1: total = -total; break;
    default: goto done;
    }
done:
    return total ? total : -1;
}
main() { compute(1, "x"); }
old(a, b) int a; char b; { return a + b; }
/* The else pairs with if (b), so a zero a returns &x. */
static int *const pick(void) { if (a) if (b) return 0; else return p; return &x; }
