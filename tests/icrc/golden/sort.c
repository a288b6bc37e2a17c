/* Copies the six ints of ng1 into the stack buffer t0, bubble-sorts them there in ascending order
   and prints them on one line, so ng1 itself stays unchanged. */
static const char *ng0 = "%d ";
static int ng1[] = {5, 3, 9, 1, 7, 2};
static const char *ng2 = "";

#include <stdio.h>
void sort_print();


void sort_print()
{
    char t0[24];
    int t1;
    int t2;
    int t3;
    int t4;
    char *t5;
    char *t6;
    int t7;
    int t8;

    t5 = (char *)ng1;
    t1 = 0;

LAB2:    if (t1 < 6)
        goto LAB3;

    t1 = 0;

LAB5:    if (t1 < 5)
        goto LAB6;

    t1 = 0;

LAB13:    if (t1 < 6)
        goto LAB14;

    puts(ng2);

    return;

LAB3:    t7 = (t1 * 4);
    t3 = *((int *)((t5 + t7)));
    t8 = (t1 * 4);
    *((int *)((t0 + t8))) = t3;
    t1 = (t1 + 1);
    goto LAB2;

LAB6:    t2 = 0;

/* After t1 passes the largest t1 values are in place, so the inner index stays below 5 - t1 and t6
   + 4 stays inside the buffer. */
LAB7:    t7 = (5 - t1);
    if (t2 < t7)
        goto LAB8;

    t1 = (t1 + 1);
    goto LAB5;

LAB8:    t8 = (t2 * 4);
    t6 = (t0 + t8);
    t3 = *((int *)t6);
    t4 = *((int *)((t6 + 4)));
    if (t3 > t4)
        goto LAB11;

LAB12:    t2 = (t2 + 1);
    goto LAB7;

LAB11:    *((int *)t6) = t4;
    *((int *)((t6 + 4))) = t3;
    goto LAB12;

LAB14:    t7 = (t1 * 4);
    t3 = *((int *)((t0 + t7)));
    printf(ng0, t3);
    t1 = (t1 + 1);
    goto LAB13;

}

