.section .rodata
.align 4
ng0:
.string "Hello from the IR"




.intel_syntax noprefix
.section .rodata
.align 4
nl0:
.string "a \"quoted\" word\tand a tab"

.text
.globl hello
.type hello,@function
hello:
    t0 = -8

    push ebp
    mov ebp, esp
    sub esp, 16
    mov DWORD PTR -4[ebp], ebx
.La0:
    mov eax, OFFSET FLAT:ng0
    mov DWORD PTR [esp], eax
    call puts
    mov eax, OFFSET FLAT:nl0
    mov DWORD PTR [esp], eax
    call puts
    mov DWORD PTR t0[ebp], 2
.La1:
    mov eax, DWORD PTR t0[ebp]
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret


.section .note.GNU-stack,"",@progbits
