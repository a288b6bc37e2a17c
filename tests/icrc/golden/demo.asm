.section .rodata
.align 4
ng0:
.string "item %d: %d\n"

.section .rodata
.align 4
.type ng1,@object
.size ng1,16
ng1:
.int 10
.int 20
.int 30
.int 40




.intel_syntax noprefix
.text
.globl inc
.type inc,@function
inc:
    t1 = 8
    t0 = -8

    push ebp
    mov ebp, esp
    sub esp, 8
    mov DWORD PTR -4[ebp], ebx
.La0:
    mov eax, DWORD PTR t1[ebp]
    add eax, 1
    mov DWORD PTR t0[ebp], eax
.La1:
    mov eax, DWORD PTR t0[ebp]
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret


.intel_syntax noprefix
.text
.globl count
.type count,@function
count:
    t1 = 8
    t0 = -8
    t2 = -12
    t3 = -16
    t4 = -20
    t5 = -24

    push ebp
    mov ebp, esp
    sub esp, 40
    mov DWORD PTR -4[ebp], ebx
.La0_1:
    mov DWORD PTR t0[ebp], 0
    mov DWORD PTR t2[ebp], 0
    mov DWORD PTR t4[ebp], OFFSET FLAT:ng1
.La2_1:
    mov eax, DWORD PTR t2[ebp]
    cmp eax, DWORD PTR t1[ebp]
    jl .La3_1
.La1_1:
    mov eax, DWORD PTR t0[ebp]
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret
.La3_1:
    mov eax, DWORD PTR t2[ebp]
    imul eax, 4
    mov DWORD PTR t5[ebp], eax
    mov ebx, DWORD PTR t4[ebp]
    mov ebx, [ebx + eax]
    mov DWORD PTR t3[ebp], ebx
    mov eax, ebx
    mov DWORD PTR [esp+8], eax
    mov eax, DWORD PTR t2[ebp]
    mov DWORD PTR [esp+4], eax
    mov eax, OFFSET FLAT:ng0
    mov DWORD PTR [esp], eax
    call printf
    mov eax, DWORD PTR t0[ebp]
    add eax, ebx
    mov DWORD PTR t0[ebp], eax
    mov ecx, DWORD PTR t2[ebp]
    add ecx, 1
    mov DWORD PTR t2[ebp], ecx
    jmp .La2_1


.section .note.GNU-stack,"",@progbits
