# Writes a generated unit of n statements (awk -v n=N) in IR text: subprograms
# of a thousand statements in labels of ten (arithmetic, an indexed load and
# store, a call, a conditional jump), the shape generated code has. The
# translation benchmark times icrc and tcc on it.
BEGIN {
    if (n == "") n = 1000
    perSub = 1000; perLabel = 10; temps = 16
    subs = int((n + perSub - 1) / perSub)
    print "(unit gcc"
    print "    (call-prototype INT_S \"ext\" INT_S INT_S)"
    for (s = 0; s < subs; s++) {
        printf "    (SUBPROG \"f%d\" INT_S prototype\n", s
        print "        (temp t0 INT_S RETURN_TEMP)"
        print "        (temp t1 POINTER ARGUMENT_TEMP)"
        for (t = 2; t < temps + 2; t++) printf "        (temp t%d INT_S)\n", t
        printf "        (temp t%d POINTER)\n", temps + 2
        p = "t" (temps + 2)
        print "        (LABEL L0 PROLOGUE_LABEL (JUMP L2))"
        print "        (LABEL L1 EPILOGUE_LABEL)"
        labels = perSub / perLabel
        for (l = 0; l < labels; l++) {
            i = s * perSub + l * perLabel
            a = "t" (2 + i % temps); b = "t" (2 + (i * 7 + 1) % temps)
            next_ = (l + 1 < labels) ? "L" (l + 3) : "L1"
            printf "        (LABEL L%d\n", l + 2
            printf "            (MOVE %s (BINOP INT_S PLUS %s (CONST INT_S %d)))\n", a, b, i
            printf "            (MOVE %s (BINOP POINTER PLUS t1 (BINOP INT_S MUL (BINOP INT_S BITWISE_AND %s (CONST INT_S 15)) (CONST INT_S 4))))\n", p, a
            printf "            (MOVE %s (MEM INT_S %s))\n", b, p
            printf "            (MOVE (MEM INT_S %s) (BINOP INT_S MUL %s %s))\n", p, a, b
            printf "            (MOVE %s (CALL INT_S \"ext\" %s %s))\n", a, a, b
            printf "            (MOVE %s (BINOP INT_S XOR %s (CONST INT_S 77)))\n", b, a
            printf "            (MOVE %s (UNOP INT_S NEG %s))\n", b, b
            printf "            (MOVE %s (BINOP INT_S MINUS %s (CONST INT_S 3)))\n", a, a
            printf "            (MOVE t0 (BINOP INT_S PLUS t0 (BINOP INT_S XOR %s %s)))\n", a, b
            printf "            (CJUMP LT %s %s L1 %s))\n", a, b, next_
        }
        print "    )"
    }
    print ")"
}
