.section .rodata
.align 4
ng0:
.string "%d "

.section .rodata
.align 4
.type ng1,@object
.size ng1,24
ng1:
.int 5
.int 3
.int 9
.int 1
.int 7
.int 2

.section .rodata
.align 4
ng2:
.string ""




.intel_syntax noprefix
.text
.globl sort_print
.type sort_print,@function
sort_print:
    t0 = -32
    t1 = -36
    t2 = -40
    t3 = -44
    t4 = -48
    t5 = -52
    t6 = -56
    t7 = -60
    t8 = -64

    push ebp
    mov ebp, esp
    sub esp, 72
    mov DWORD PTR -4[ebp], ebx
.La0:
    mov DWORD PTR t5[ebp], OFFSET FLAT:ng1
    mov DWORD PTR t1[ebp], 0
.La2:
    mov eax, DWORD PTR t1[ebp]
    cmp eax, 6
    jl .La3
.La4:
    mov DWORD PTR t1[ebp], 0
.La5:
    mov eax, DWORD PTR t1[ebp]
    cmp eax, 5
    jl .La6
.La10:
    mov DWORD PTR t1[ebp], 0
.La13:
    mov eax, DWORD PTR t1[ebp]
    cmp eax, 6
    jl .La14
.La15:
    mov eax, OFFSET FLAT:ng2
    mov DWORD PTR [esp], eax
    call puts
.La1:
    mov ebx, DWORD PTR -4[ebp]
    leave
    ret
.La3:
    mov eax, DWORD PTR t1[ebp]
    imul eax, 4
    mov DWORD PTR t7[ebp], eax
    mov ebx, DWORD PTR t5[ebp]
    mov ebx, [ebx + eax]
    mov DWORD PTR t3[ebp], ebx
    mov eax, DWORD PTR t1[ebp]
    imul eax, 4
    mov DWORD PTR t8[ebp], eax
    lea ecx, DWORD PTR t0[ebp]
    mov [ecx + eax], ebx
    mov ecx, DWORD PTR t1[ebp]
    add ecx, 1
    mov DWORD PTR t1[ebp], ecx
    jmp .La2
.La6:
    mov DWORD PTR t2[ebp], 0
.La7:
    mov eax, 5
    sub eax, DWORD PTR t1[ebp]
    mov DWORD PTR t7[ebp], eax
    mov ebx, DWORD PTR t2[ebp]
    cmp ebx, eax
    jl .La8
.La9:
    mov eax, DWORD PTR t1[ebp]
    add eax, 1
    mov DWORD PTR t1[ebp], eax
    jmp .La5
.La8:
    mov eax, DWORD PTR t2[ebp]
    imul eax, 4
    mov DWORD PTR t8[ebp], eax
    lea ebx, DWORD PTR t0[ebp]
    add ebx, eax
    mov DWORD PTR t6[ebp], ebx
    mov ebx, DWORD PTR [ebx]
    mov DWORD PTR t3[ebp], ebx
    mov ecx, DWORD PTR t6[ebp]
    mov ecx, [ecx + 4]
    mov DWORD PTR t4[ebp], ecx
    cmp ebx, ecx
    jg .La11
.La12:
    mov eax, DWORD PTR t2[ebp]
    add eax, 1
    mov DWORD PTR t2[ebp], eax
    jmp .La7
.La11:
    mov eax, DWORD PTR t6[ebp]
    mov ebx, DWORD PTR t4[ebp]
    mov DWORD PTR [eax], ebx
    mov ecx, DWORD PTR t3[ebp]
    mov [eax + 4], ecx
    jmp .La12
.La14:
    mov eax, DWORD PTR t1[ebp]
    imul eax, 4
    mov DWORD PTR t7[ebp], eax
    lea ebx, DWORD PTR t0[ebp]
    mov ebx, [ebx + eax]
    mov DWORD PTR t3[ebp], ebx
    mov eax, ebx
    mov DWORD PTR [esp+4], eax
    mov eax, OFFSET FLAT:ng0
    mov DWORD PTR [esp], eax
    call printf
    mov eax, DWORD PTR t1[ebp]
    add eax, 1
    mov DWORD PTR t1[ebp], eax
    jmp .La13


.section .note.GNU-stack,"",@progbits
