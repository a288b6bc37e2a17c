
/* Multiplies t0 by t1, counting down to 2; arguments below 2 give 1. */
int fact(int );


int fact(int t1)
{
    int t0;

    t0 = 1;

LAB2:    if (t1 > 1)
        goto LAB3;

    return t0;

LAB3:    t0 = (t0 * t1);
    t1 = (t1 - 1);
    goto LAB2;

}

