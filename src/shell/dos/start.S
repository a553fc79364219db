// The DOS program's start-up: DOS enters here at cs:0100h with cs, ds, es
// and ss all the program's PSP (see dos.ld). The first instructions run on
// any x86, so that an 8086 or a 286 gets a line saying why instead of a
// crash; then, on a 386, the zeroed data is cleared, the global
// constructors run and main's status goes back to DOS.

// The preprocessor defines i386 as 1 on this target; here it names the
// instruction set.
#undef i386

	.code16
	.section .text.start,"ax",@progbits
	.globl	_start
	.type	_start, @function
	.arch	i8086
_start:
	cld
	// An 8086 or 80186 keeps bits 12 to 15 of FLAGS set, whatever is
	// popped into them; a 286 in real mode keeps them clear; a 386 can
	// set bits 12 to 14 (IOPL and NT).
	pushf
	pop	%bx
	mov	%bx, %ax
	and	$0x0FFF, %ax
	push	%ax
	popf
	pushf
	pop	%ax
	and	$0xF000, %ax
	cmp	$0xF000, %ax
	je	no_386
	mov	%bx, %ax
	or	$0x7000, %ax
	push	%ax
	popf
	pushf
	pop	%ax
	push	%bx
	popf
	test	$0x7000, %ax
	jz	no_386

	.arch	i386
	// From here on the 32-bit registers exist: the C++ code takes their
	// upper halves to be zero, and the outermost frame to be 0 for the
	// run-time stop's walk.
	movzwl	%sp, %esp
	xorl	%ebp, %ebp

	// The zeroed data.
	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb

	// The global constructors, in order.
	movl	$__init_array_start, %esi
1:	cmpl	$__init_array_end, %esi
	jae	2f
	calll	*(%esi)
	addl	$4, %esi
	jmp	1b
2:
	calll	main
	movb	$0x4C, %ah
	int	$0x21

	.arch	i8086
no_386:
	mov	$no_386_message, %dx
	mov	$0x09, %ah
	int	$0x21
	mov	$0x4C01, %ax
	int	$0x21
	.size	_start, .-_start

	.section .rodata.start,"a",@progbits
no_386_message:
	.ascii	"TORVANE needs an 80386 or later processor.\r\n$"

	.section .note.GNU-stack,"",@progbits
