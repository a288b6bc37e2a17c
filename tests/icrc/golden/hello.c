/* Prints two fixed strings, each on its own line, and returns 2. */
static const char *ng0 = "Hello from the IR";

#include <stdio.h>
int hello();


int hello()
{
    int t0;
    static const char *nl0 = "a \"quoted\" word\tand a tab";

    puts(ng0);
    puts(nl0);
    t0 = 2;

    return t0;

}

