


.intel_syntax noprefix
.text
.globl fact
.type fact,@function
fact:
    t1 = 8
    t0 = -8

    push ebp
    mov ebp, esp
    sub esp, 8
    mov DWORD PTR -4[ebp], ebx
.La0:
    mov DWORD PTR t0[ebp], 1
.La2:
    mov eax, DWORD PTR t1[ebp]
    cmp eax, 1
    jg .La3
.La1:
    mov eax, DWORD PTR t0[ebp]
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret
.La3:
    mov eax, DWORD PTR t0[ebp]
    imul eax, DWORD PTR t1[ebp]
    mov DWORD PTR t0[ebp], eax
    mov ebx, DWORD PTR t1[ebp]
    sub ebx, 1
    mov DWORD PTR t1[ebp], ebx
    jmp .La2


.section .note.GNU-stack,"",@progbits
