
/* Euclid's algorithm: gcd(12, 18) steps through (18, 12), (12, 6) and (6, 0). */
int gcd(int , int );


int gcd(int t1, int t2)
{
    int t0;
    int t3;


LAB2:    if (t2 != 0)
        goto LAB3;

    t0 = t1;

    return t0;

LAB3:    t3 = (t1 % t2);
    t1 = t2;
    t2 = t3;
    goto LAB2;

}

