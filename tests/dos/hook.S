// RUN.EXE's watch on its child's DOS calls: an int 21h handler that the
// child's calls pass through on their way to DOS. It marks the moment of
// the child's first key read or first output (the time, from the BIOS
// ticks and the timer chip, and DOS's largest free block then), and it can
// raise Ctrl-C (int 23h, as DOS does when it finds one) or Ctrl-Break
// (int 1Bh, as the BIOS does from the keyboard) at the child's n-th key read
// or n-th write to a file, just before the call goes on to DOS, or a
// critical error (int 24h, as DOS does for a disk that is not ready) at its
// n-th write, keeping the handler's answer; at the n-th key read it can
// also copy the screen, as the child drew it for that read. A second
// handler, on int 15h, raises Ctrl-Break at the child's n-th wait of the
// BIOS.

	.code16
	.section .text.hook,"ax",@progbits

	.globl	int21_hook
	.type	int21_hook, @function
int21_hook:
	cmpb	$0x08, %ah
	je	key_read
	cmpb	$0x09, %ah
	je	output
	cmpb	$0x40, %ah
	je	write
to_dos:
	ljmp	*%cs:hook_old_int21

output:
	call	mark
	jmp	to_dos

write:
	cmpw	$1, %bx
	jne	1f
	call	mark
	jmp	to_dos
1:	cmpw	$4, %bx			// handles 0 to 4 are DOS's own devices
	jbe	to_dos
	incw	%cs:hook_writes
	pushw	%ax
	movw	%cs:hook_writes, %ax
	cmpw	%ax, %cs:hook_ctrl_c_at_write
	je	ctrl_c_popped
	cmpw	%ax, %cs:hook_break_at_write
	je	break_popped
	cmpw	%ax, %cs:hook_critical_at_write
	je	critical_popped
	popw	%ax
	jmp	to_dos

key_read:
	call	mark
	incw	%cs:hook_key_reads
	pushw	%ax
	movw	%cs:hook_key_reads, %ax
	cmpw	%ax, %cs:hook_dump_at_key
	jne	1f
	call	dump_screen
1:	cmpw	%ax, %cs:hook_ctrl_c_at_key
	je	ctrl_c_popped
	cmpw	%ax, %cs:hook_break_at_key
	je	break_popped
	popw	%ax
	jmp	to_dos

// With the child's registers and on its stack, as DOS and the BIOS raise
// them; a handler that returns lets the call go on, and is counted.
ctrl_c_popped:
	popw	%ax
	int	$0x23
	incw	%cs:hook_returns
	jmp	to_dos
break_popped:
	popw	%ax
	int	$0x1B
	incw	%cs:hook_returns
	jmp	to_dos
// A write-protected disk on a write: AH says a write that may be failed,
// retried or ignored, DI the error (0, write-protected).
critical_popped:
	popw	%ax
	pushw	%ax
	pushw	%di
	movb	$0x39, %ah
	movb	$0, %al
	movw	$0, %di
	int	$0x24
	movb	%al, %cs:hook_critical_answer
	popw	%di
	popw	%ax
	jmp	to_dos

// The player's answer to DOS's question, as RUN.EXE sets it for its child:
// Abort.
	.globl	abort_answer
abort_answer:
	movb	$2, %al
	iret

// The BIOS's wait (int 15h function 86h), which the child's pauses make in
// slices: Ctrl-Break at its n-th wait, as the keyboard's interrupt would
// raise it while the child pauses.
	.globl	int15_hook
	.type	int15_hook, @function
int15_hook:
	cmpb	$0x86, %ah
	jne	1f
	incw	%cs:hook_waits
	pushw	%ax
	movw	%cs:hook_waits, %ax
	cmpw	%ax, %cs:hook_break_at_wait
	popw	%ax
	jne	1f
	int	$0x1B
	incw	%cs:hook_returns
1:	ljmp	*%cs:hook_old_int15
	.size	int15_hook, .-int15_hook

// The screen as the child left it for its key read: the 4000 bytes of the
// colour text mode's video memory (B800h) into hook_screen.
dump_screen:
	pushw	%cx
	pushw	%si
	pushw	%di
	pushw	%ds
	pushw	%es
	pushfw
	pushw	%cs
	popw	%es
	movw	$0xB800, %cx
	movw	%cx, %ds
	xorw	%si, %si
	movw	$hook_screen, %di
	movw	$2000, %cx
	cld
	rep movsw
	popfw
	popw	%es
	popw	%ds
	popw	%di
	popw	%si
	popw	%cx
	ret

// The first key read or output: the time, the largest free block and the
// child's PSP.
mark:
	cmpb	$0, %cs:hook_marked
	jne	9f
	movb	$1, %cs:hook_marked
	pushw	%ax
	pushw	%bx
	pushw	%cx
	pushw	%dx
	pushfw
	call	read_clock
	movw	%ax, %cs:hook_mark_clock
	movw	%dx, %cs:hook_mark_clock+2
	movw	%cx, %cs:hook_mark_clock+4
	movb	$0x48, %ah		// allocate more than there is: BX = the largest block
	movw	$0xFFFF, %bx
	pushfw
	lcall	*%cs:hook_old_int21
	movw	%bx, %cs:hook_mark_free
	movb	$0x62, %ah		// the child's PSP
	pushfw
	lcall	*%cs:hook_old_int21
	movw	%bx, %cs:hook_child_psp
	popfw
	popw	%dx
	popw	%cx
	popw	%bx
	popw	%ax
9:	ret

// DX:AX the BIOS ticks since midnight, CX the timer chip's count down
// within the tick (1193182 counts a second, in mode 2). A tick that came
// while the count was read and waits in the interrupt controller is added.
read_clock:
	pushw	%ds
	pushfw
	cli
	movb	$0x00, %al		// latch channel 0
	outb	%al, $0x43
	inb	$0x40, %al
	movb	%al, %cl
	inb	$0x40, %al
	movb	%al, %ch
	movw	$0x40, %ax
	movw	%ax, %ds
	movw	0x6C, %ax
	movw	0x6E, %dx
	pushw	%ax
	movb	$0x0A, %al		// the controller's requests
	outb	%al, $0x20
	inb	$0x20, %al
	testb	$1, %al
	popw	%ax
	jz	1f
	cmpw	$0x8000, %cx		// counted from the top again: that tick is not in
	jb	1f
	addw	$1, %ax
	adcw	$0, %dx
1:	popfw
	popw	%ds
	ret
	.size	int21_hook, .-int21_hook

// The same clock for the C++ code: void clock_sample(std::uint16_t out[3]).
	.globl	clock_sample
	.type	clock_sample, @function
clock_sample:
	pushl	%ebx
	movl	8(%esp), %ebx
	call	read_clock
	movw	%ax, (%bx)
	movw	%dx, 2(%bx)
	movw	%cx, 4(%bx)
	popl	%ebx
	retl
	.size	clock_sample, .-clock_sample

	.section .note.GNU-stack,"",@progbits
