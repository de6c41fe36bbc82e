# The start-up of ADVERT.COM.
#
# DOS loads a .COM file at offset 100h of its program segment prefix (PSP)
# and starts it with CS = DS = ES = SS = PSP. The code stays in that
# segment. The data image follows the code in the file, on a paragraph
# boundary; its own segment begins 16 bytes before it, so that no object
# lies at offset 0 (which would read as a null pointer). DS, ES and SS are
# all set to the data segment, which holds, in this order: constant and
# initialised data, zeroed data, the stack, the advert's data block and the
# heap (see advert.ld). The heap ends where the memory that DOS gave the
# program ends (the PSP's word at offset 2 is the paragraph after it), or at
# the end of the segment.
#
# The show is compiled with -m16: its functions return with a 32-bit
# return address, so it is entered with calll.

#include "assets/advert_data.h"

    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    movw %cs, %ax
    addw $__data_paragraph, %ax          # AX = the data segment
    xorw %cx, %cx                        # CX = the size of the advert's data block
    movw $__advert_template_size, %bx
    testw %bx, %bx
    jz 1f
    movw %ax, %es                        # read where it was loaded: at __data_end
    movw %es:__data_end + ADVERT_BLOCK_SIZE_OFFSET, %cx
1:
    movw $__advert_block + 15, %bx       # its place: above the stack
    addw %cx, %bx
    jc no_memory
    andw $0xFFF0, %bx                    # BX = the heap's start, after the block
    movw %cs:2, %dx                      # DX = the paragraph after our memory
    subw %ax, %dx                        # DX = paragraphs from the data segment on
    jc no_memory
    movw %bx, %si
    shrw $4, %si
    cmpw %si, %dx                        # data, zeroed data, stack and the block
    jb no_memory
    cmpw $0x0FFF, %dx
    jae 2f
    shlw $4, %dx                         # DX = the heap's end: where the memory ends
    jmp 3f
2:
    movw $0xFFF0, %dx                    # or FFF0h at most
3:
    cli
    movw %ax, %ds
    movw %ax, %es
    # Move the block up to its place above the stack, last byte first (the
    # two places overlap). Interrupts stay off while it moves: the stack of
    # DOS may lie in the memory it passes through.
    jcxz 4f
    movw $__data_end - 1, %si
    addw %cx, %si
    movw $__advert_block - 1, %di
    addw %cx, %di
    std
    rep movsb
    cld
4:
    movw %ax, %ss
    movl $__stack_top, %esp
    sti

    movw $__bss_start, %di               # zero the zeroed data
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %dx, dos_heap_end
    movw %bx, dos_heap_start

    xorl %ebp, %ebp
    calll program_main
    movb $0x4C, %ah                      # exit with main's result in AL
    int $0x21

no_memory:
    # Too little memory even for the data and the stack. DS is still the
    # PSP, which is also the code segment: the message lies in the code.
    movw $0x4000, %ax
    movw $1, %bx
    movw $no_memory_text_end - no_memory_text, %cx
    movw $no_memory_text, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21

no_memory_text:
    .ascii "Out of memory error #1\r\n"
no_memory_text_end:

    .section .bss
    .globl dos_heap_end
    .globl dos_heap_start
    .p2align 1
dos_heap_end:
    .skip 2
dos_heap_start:
    .skip 2

    .section .note.GNU-stack, "", @progbits
