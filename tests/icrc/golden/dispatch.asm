


.intel_syntax noprefix
.section .rodata
.align 4
.type nl0,@object
.size nl0,12
nl0:
.long .La2

.long .La3

.long .La4


.text
.globl classify
.type classify,@function
classify:
    t1 = 8
    t0 = -8
    t2 = -12
    t3 = -16

    push ebp
    mov ebp, esp
    sub esp, 16
    mov DWORD PTR -4[ebp], ebx
.La0:
    mov DWORD PTR t2[ebp], OFFSET FLAT:nl0
    mov eax, DWORD PTR t1[ebp]
    imul eax, 4
    mov DWORD PTR t3[ebp], eax
    mov ebx, DWORD PTR t2[ebp]
    add ebx, eax
    jmp DWORD PTR [ebx]
.La2:
    mov DWORD PTR t0[ebp], 100
.La1:
    mov eax, DWORD PTR t0[ebp]
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret
.La3:
    mov DWORD PTR t0[ebp], 200
    jmp .La1
.La4:
    mov DWORD PTR t0[ebp], 300
    jmp .La1


.section .note.GNU-stack,"",@progbits
