
/* Turns 0, 1 or 2 into 100, 200 or 300 by jumping through a table of label addresses. */
int classify(int );


int classify(int t1)
{
    int t0;
    char *t2;
    int t3;
    static char *nl0[] = {&&LAB2, &&LAB3, &&LAB4};

    t2 = (char *)nl0;
    t3 = (t1 * 4);
    goto **((char **)((t2 + t3)));

LAB2:    t0 = 100;

LAB1:    return t0;

LAB3:    t0 = 200;
    goto LAB1;

LAB4:    t0 = 300;
    goto LAB1;

}

