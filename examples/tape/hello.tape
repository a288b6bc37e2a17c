# Says hello, then copies its input to its output.
A8 { R A9 R A4 R A1 L3 S1 }   # cells 1, 2 and 3 become 72, 32 and 8
R P                          # 72: H
A33 P                        # 105: i
R A1 P                       # 33: !
R A2 P                       # 10: a line end
G { P G }                    # each byte of the input until it ends
