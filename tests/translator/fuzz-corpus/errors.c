#include <stdio.h>
int a b;
void f() { x = 1; int y; }
char *open = "never closed
int f(...);
/* never closed
