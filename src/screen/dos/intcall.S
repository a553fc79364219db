// intcall: raises a software interrupt with the registers of a biosregs
// record and stores the registers the service returned. Called from the
// 16-bit C++ code (calll, arguments on the stack in 32-bit slots):
//   void intcall(uint8_t int_no, const biosregs* ireg, biosregs* oreg)
// The program is one segment (cs = ds = es = ss), so the code can patch its
// own INT instruction through ds and reach the records through ss.

	.code16
	.section .text.intcall,"ax",@progbits
	.globl	intcall
	.type	intcall, @function
intcall:
	// Patch the interrupt number into the INT below; the jump flushes the
	// prefetch queue, which may already hold the old byte.
	movb	4(%esp), %al
	cmpb	%al, 3f
	je	1f
	movb	%al, 3f
	jmp	1f
1:
	// Save the caller's state: 40 bytes.
	pushfl
	pushw	%fs
	pushw	%gs
	pushal

	// Copy the input record into a frame on the stack (11 double words).
	movl	48(%esp), %esi
	subw	$44, %sp
	movw	%sp, %di
	movw	$11, %cx
	cld
	rep movsl

	// Load every register from the frame, in the record's order.
	popal
	popw	%gs
	popw	%fs
	popw	%es
	popw	%ds
	popfl

	.byte	0xcd		// INT imm8
3:	.byte	0

	// Store every register the service returned into a frame.
	pushfl
	pushw	%ds
	pushw	%es
	pushw	%fs
	pushw	%gs
	pushal

	// Back to the C++ code's invariants: one segment, the direction flag
	// clear, the upper half of esp zero.
	cld
	movzwl	%sp, %esp
	movw	%cs, %ax
	movw	%ax, %ds
	movw	%ax, %es

	// Copy the frame to the output record, if there is one: 44 bytes of
	// frame, 40 of saved state, the return address, int_no and ireg lie
	// below oreg.
	movl	96(%esp), %edi
	testl	%edi, %edi
	jz	4f
	movw	%sp, %si
	movw	$11, %cx
	rep movsl
4:	addw	$44, %sp

	popal
	popw	%gs
	popw	%fs
	popfl
	retl
	.size	intcall, .-intcall

	.section .note.GNU-stack,"",@progbits
