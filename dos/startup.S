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
#
# A data block with an end time (assets/advert_data.h) has the start-up
# hook the timer tick (interrupt 1Ch, 18.2 times a second): once the BIOS
# clock's count at 0040:006Ch has gone that many seconds past its count at
# the start (across midnight too, where it starts again at 0), the hook
# puts the space bar into the BIOS keyboard buffer (interrupt 16h function
# 05h), and the fireworks end as they do for any key. The show itself
# never looks at the clock. The old vector is put back on every way out:
# main's return, the runtime's exit (dos_timer_restore) and Ctrl-C or
# Ctrl-Break (interrupt 23h, which DOS itself restores when the program
# ends).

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

    movw $__advert_template_size, %bx    # a program without a block has no end time
    testw %bx, %bx
    jz 5f
    movw __advert_block + ADVERT_BLOCK_END_OFFSET, %cx
    jcxz 5f
    call hook_timer
5:
    xorl %ebp, %ebp
    calll program_main
    pushw %ax
    calll dos_timer_restore
    popw %ax
    movb $0x4C, %ah                      # exit with main's result in AL
    int $0x21

# CX = the end time in seconds. Keeps the end as ticks of the BIOS clock,
# ceil(seconds x 1193182 / 65536), and the count now, then hooks
# interrupts 1Ch and 23h.
hook_timer:
    movzwl %cx, %eax
    movl $1193182, %edx
    mull %edx                            # EDX:EAX = seconds x 1193182
    addl $65535, %eax
    adcl $0, %edx
    shrdl $16, %edx, %eax
    movl %eax, %cs:end_ticks
    pushw %es
    movw $0x40, %ax
    movw %ax, %es
    movl %es:0x6C, %eax                  # one read: the tick cannot split it
    movl %eax, %cs:start_ticks
    movw $0x351C, %ax                    # the old vectors, ES:BX
    int $0x21
    movw %bx, %cs:old_tick
    movw %es, %cs:old_tick + 2
    movw $0x3523, %ax
    int $0x21
    movw %bx, %cs:old_break
    movw %es, %cs:old_break + 2
    popw %es
    pushw %ds
    movw %cs, %ax
    movw %ax, %ds
    movw $0x251C, %ax                    # ours, DS:DX
    movw $timer_tick, %dx
    int $0x21
    movw $0x2523, %ax
    movw $ctrl_break, %dx
    int $0x21
    popw %ds
    movb $1, %cs:hooked
    ret

# Interrupt 1Ch, from the BIOS's timer interrupt, with interrupts off.
timer_tick:
    pushl %eax
    pushw %ds
    cmpb $0, %cs:key_put
    jne 1f
    movw $0x40, %ax
    movw %ax, %ds
    movl 0x6C, %eax
    subl %cs:start_ticks, %eax           # ticks since the start
    jae 2f
    addl $0x1800B0, %eax                 # past midnight, the count began again at 0
2:
    cmpl %cs:end_ticks, %eax
    jb 1f
    pushw %cx
    movw $0x0500, %ax                    # the space bar: scan code 39h, character 20h
    movw $0x3920, %cx
    int $0x16
    popw %cx
    movb $1, %cs:key_put
1:
    popw %ds
    popl %eax
    ljmpw *%cs:old_tick

# Interrupt 23h, Ctrl-C or Ctrl-Break: the timer's vector goes back before
# the handler that was there ends the program.
ctrl_break:
    call restore_tick
    ljmpw *%cs:old_break

# Puts the old interrupt 1Ch back, once; keeps every register.
restore_tick:
    cmpb $0, %cs:hooked
    je 1f
    movb $0, %cs:hooked
    pushw %ax
    pushw %dx
    pushw %ds
    ldsw %cs:old_tick, %dx
    movw $0x251C, %ax
    int $0x21
    popw %ds
    popw %dx
    popw %ax
1:
    ret

# For the runtime's exit (called from -m16 code).
    .globl dos_timer_restore
dos_timer_restore:
    call restore_tick
    retl

    .p2align 2
end_ticks:
    .long 0
start_ticks:
    .long 0
old_tick:
    .word 0, 0
old_break:
    .word 0, 0
hooked:
    .byte 0
key_put:
    .byte 0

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
