/* Calls the functions of the demo unit. The generated text uses the type
   names int64 and uint64 without declaring them, and declares the external
   functions it calls itself. */
typedef long long int64;
typedef unsigned long long uint64;
int printf(const char *, ...);

#include "demo.c"

int main(void)
{
    printf("inc(41) = %d\n", inc(41));
    printf("sum_table(8) = %d\n", sum_table(8));
    return 0;
}
