/* inc adds one to its argument, while count prints the first t1 elements of ng1 (four at most)
   with their indexes and returns their sum. */
static const char *ng0 = "item %d: %d\n";
static int ng1[] = {10, 20, 30, 40};

#include <stdio.h>
int count(int );
int inc(int );


int inc(int t1)
{
    int t0;

    t0 = (t1 + 1);

    return t0;

}

int count(int t1)
{
    int t0;
    int t2;
    int t3;
    char *t4;
    int t5;

    t0 = 0;
    t2 = 0;
    t4 = (char *)ng1;

LAB2:    if (t2 < t1)
        goto LAB3;

    return t0;

LAB3:    t5 = (t2 * 4);
    t3 = *((int *)((t4 + t5)));
    printf(ng0, t2, t3);
    t0 = (t0 + t3);
    t2 = (t2 + 1);
    goto LAB2;

}

