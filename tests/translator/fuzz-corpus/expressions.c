/* Packs C's operators, constants, casts and calls into one function body. */
void f(void)
{
    /* After the =, operators run from tightest (%) to loosest (?:). */
    a = b % c / d * e + f - g << h >> i < j > k <= l >= m == n != o & p ^ q | r && s || t ? u : v;
    x.a = p->b, a++, a--, ++a, --a, &a, *a, +a, -a, ~a, !a;
    a *= 2; a /= 3; a %= 4; a += 5; a -= 6; a <<= 7; a >>= 8; a &= 9; a ^= 10; a |= 11;
    a = 0x1F + 017 + 1. + 1.5e3f + 1e3 + 'a' + '\x41' + L'\012' + 10ul;
    n = sizeof(int) + sizeof a + (char (*)[2])0 + (unsigned char)c;
    g(f(1, 2)[3], (b));
}
