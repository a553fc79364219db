// The handlers of Ctrl-C (int 23h, which DOS raises from a console call)
// and Ctrl-Break (int 1Bh, which the BIOS raises from the keyboard's
// interrupt). While the game waits for a key or in a pause, Ctrl-C ends it
// at once; at any other moment (a save's file calls, when BREAK is on) and
// for Ctrl-Break, which can come in the middle of anything, the handler
// only marks it, and the console ends the game at its next key read or
// pause, once the call under way has finished.

	.code16
	.section .text.breaks,"ax",@progbits

	.globl	ctrl_c_handler
	.type	ctrl_c_handler, @function
ctrl_c_handler:
	cmpb	$0, %cs:dos_waiting
	jne	1f
	movb	$1, %cs:dos_break_pending
	iret
1:	// DOS calls this handler on the program's own stack; any DOS call may
	// follow, and ending the process is one.
	movw	%cs, %ax
	movw	%ax, %ds
	movw	%ax, %es
	movzwl	%sp, %esp
	cld
	calll	dos_break_now
	.size	ctrl_c_handler, .-ctrl_c_handler

	.globl	ctrl_break_handler
	.type	ctrl_break_handler, @function
ctrl_break_handler:
	movb	$1, %cs:dos_break_pending
	iret
	.size	ctrl_break_handler, .-ctrl_break_handler

	.section .note.GNU-stack,"",@progbits
