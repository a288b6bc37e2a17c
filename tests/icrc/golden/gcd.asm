


.intel_syntax noprefix
.text
.globl gcd
.type gcd,@function
gcd:
    t1 = 8
    t2 = 12
    t0 = -8
    t3 = -12

    push ebp
    mov ebp, esp
    sub esp, 16
    mov DWORD PTR -4[ebp], ebx
.La0:
.La2:
    mov eax, DWORD PTR t2[ebp]
    cmp eax, 0
    jne .La3
.La4:
    mov eax, DWORD PTR t1[ebp]
    mov DWORD PTR t0[ebp], eax
.La1:
    mov eax, DWORD PTR t0[ebp]
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret
.La3:
    mov eax, DWORD PTR t1[ebp]
    cdq
    idiv DWORD PTR t2[ebp]
    mov eax, edx
    mov DWORD PTR t3[ebp], eax
    mov ebx, DWORD PTR t2[ebp]
    mov DWORD PTR t1[ebp], ebx
    mov DWORD PTR t2[ebp], eax
    jmp .La2


.section .note.GNU-stack,"",@progbits
