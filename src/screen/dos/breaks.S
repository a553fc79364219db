// The handlers of Ctrl-C (int 23h, which DOS raises from a console call),
// Ctrl-Break (int 1Bh, which the BIOS raises from the keyboard's
// interrupt) and DOS's critical errors (int 24h). While the game waits for a key or in a pause, Ctrl-C ends it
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

// A disk that is not ready or is write-protected: DOS's own handler still
// asks the player "Abort, Retry, Fail?", but Abort, which would end the
// game behind its back with its vectors left pointing into freed memory,
// and Ignore, which would pass a failed write off as done, both become
// Fail: the file call fails, and the game ends through its run-time stop.
	.globl	critical_error_handler
	.type	critical_error_handler, @function
critical_error_handler:
	pushfw
	lcall	*%cs:dos_old_critical_error
	cmpb	$1, %al			// Retry
	je	1f
	movb	$3, %al			// Fail
1:	iret
	.size	critical_error_handler, .-critical_error_handler

	.section .note.GNU-stack,"",@progbits
