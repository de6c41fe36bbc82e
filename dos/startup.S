# The start-up of ADVERT.COM.
#
# DOS loads a .COM file at offset 100h of its program segment prefix (PSP)
# and starts it with CS = DS = ES = SS = PSP. The code stays in that
# segment. The data image follows the code in the file, on a paragraph
# boundary; its own segment begins 16 bytes before it, so that no object
# lies at offset 0 (which would read as a null pointer). DS, ES and SS are
# all set to the data segment, which holds, in this order: constant and
# initialised data, zeroed data, the stack and the heap. The heap ends where
# the memory that DOS gave the program ends (the PSP's word at offset 2 is
# the paragraph after it), or at the end of the segment.
#
# The show is compiled with -m16: its functions return with a 32-bit
# return address, so it is entered with calll.

    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    movw %cs, %ax
    addw $__data_paragraph, %ax          # AX = the data segment
    movw %cs:2, %dx                      # DX = the paragraph after our memory
    subw %ax, %dx                        # DX = paragraphs from the data segment on
    jc no_memory
    cmpw $__data_paragraphs_needed, %dx  # data, zeroed data and stack
    jb no_memory
    movw $0xFFF0, %bx                    # the heap ends at FFF0h at most
    cmpw $0x0FFF, %dx
    jae 1f
    movw %dx, %bx
    shlw $4, %bx                         # or where the memory ends
1:
    movw %ax, %ds
    movw %ax, %es
    cli
    movw %ax, %ss
    movl $__stack_top, %esp
    sti

    movw $__bss_start, %di               # zero the zeroed data
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %bx, dos_heap_end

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
    .p2align 1
dos_heap_end:
    .skip 2

    .section .note.GNU-stack, "", @progbits
