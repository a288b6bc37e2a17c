/* Calls the functions of the demo unit in their assembly form; the
   assembly text calls puts from the C library itself. */
int printf(const char *, ...);
int inc(int);
int sum_table(int);

int main(void)
{
    printf("inc(41) = %d\n", inc(41));
    printf("sum_table(8) = %d\n", sum_table(8));
    return 0;
}
