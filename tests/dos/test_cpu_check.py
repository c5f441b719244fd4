"""The start of TONESCR.COM on the processors that DOSBox cannot be: the
8086 and the 286.

The program's first instructions are disassembled as 8086 code (objdump -m
i8086) and run on a small model of an 8086, a 286 and a 386 in real mode,
which differ only in the flags' bits 12 to 15 as PUSHF shows them, and of
DOS's functions 09h, 30h and 4Ch.  On an 8086 or a 286 the program must
write its one line and end with status 254 having run nothing but 8086
code; on a 386 it must hand over to the 32-bit code without a word."""

import os
import re
import shutil
import subprocess
import unittest

from testkit import dosbox

LOAD_ADDRESS = 0x100

# What PUSHF shows of the flags last loaded, on each processor.
FLAGS_SEEN = {
    "8086": lambda flags: flags | 0xF000,
    "286": lambda flags: flags & 0x0FFF,
    "386": lambda flags: flags & 0x7FFF,
}

CASES = [
    # (processor, DOS major version, status, output, handed over)
    ("8086", 5, dosbox.NOT_RUNNABLE, dosbox.NEEDS_386, False),
    ("286", 5, dosbox.NOT_RUNNABLE, dosbox.NEEDS_386, False),
    ("8086", 2, dosbox.NOT_RUNNABLE, dosbox.NEEDS_386, False),
    ("386", 5, None, b"", True),
    ("386", 2, dosbox.NOT_RUNNABLE, dosbox.NEEDS_DOS_3, False),
    # DOS 1 has no function 4Ch: the program ends through interrupt 20h.
    ("386", 1, "int 20h", dosbox.NEEDS_DOS_3, False),
]

REGISTERS = ["ax", "cx", "dx", "bx", "sp", "bp", "si", "di"]
HALVES = {"al": ("ax", 0), "ah": ("ax", 8), "bl": ("bx", 0),
          "bh": ("bx", 8), "cl": ("cx", 0), "ch": ("cx", 8),
          "dl": ("dx", 0), "dh": ("dx", 8)}
CONDITIONS = {
    "je": lambda z, c: z, "jne": lambda z, c: not z,
    "jb": lambda z, c: c, "jae": lambda z, c: not c,
}
# Instructions that need a 386 (operand or address size prefix, the
# two-byte opcodes) or a 186 (PUSHA, POPA, BOUND, PUSH immediate, IMUL
# immediate, INS, OUTS, shifts by an immediate, ENTER, LEAVE).
NOT_8086_FIRST_BYTES = {0x66, 0x67, 0x0F, 0x60, 0x61, 0x62, 0x68, 0x69,
                        0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1,
                        0xC8, 0xC9}
SEGMENT_PREFIXES = {0x26, 0x2E, 0x36, 0x3E}


def disassemble(path):
    """{address: (bytes, mnemonic, operands)} of the file as 8086 code."""
    listing = subprocess.run(
        ["objdump", "-D", "-b", "binary", "-m", "i8086", "--insn-width=16",
         "--adjust-vma=%#x" % LOAD_ADDRESS, path],
        check=True, capture_output=True, text=True, timeout=60).stdout
    code = {}
    for line in listing.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(\S+)\s*(.*)", line)
        if match:
            address, raw, mnemonic, operands = match.groups()
            code[int(address, 16)] = (bytes.fromhex(raw), mnemonic,
                                      operands.split("#")[0].strip())
    return code


def needs_more_than_8086(raw):
    first = raw.lstrip(bytes(SEGMENT_PREFIXES))[:1]
    return not first or first[0] in NOT_8086_FIRST_BYTES


class ModelFault(Exception):
    pass


class Machine:
    """The model: registers, a stack, the program's bytes, DOS."""

    def __init__(self, image, processor, dos_major):
        self.image = image
        self.seen = FLAGS_SEEN[processor]
        self.dos_major = dos_major
        self.regs = dict.fromkeys(REGISTERS, 0)
        self.regs["sp"] = 0xFFFE
        self.flags = 0x0202
        self.zero = self.carry = False
        self.stack = {}
        self.output = b""
        self.status = None

    def get(self, operand):
        if operand.startswith("$"):
            return int(operand[1:], 0)
        name = operand.lstrip("%")
        if name in HALVES:
            whole, shift = HALVES[name]
            return self.regs[whole] >> shift & 0xFF
        if name in self.regs:
            return self.regs[name]
        raise ModelFault("operand %s" % operand)

    def set(self, operand, value):
        name = operand.lstrip("%")
        if name in HALVES:
            whole, shift = HALVES[name]
            kept = self.regs[whole] & ~(0xFF << shift)
            self.regs[whole] = kept | (value & 0xFF) << shift
        elif name in self.regs:
            self.regs[name] = value & 0xFFFF
        else:
            raise ModelFault("operand %s" % operand)

    def push(self, value):
        self.regs["sp"] = (self.regs["sp"] - 2) & 0xFFFF
        self.stack[self.regs["sp"]] = value & 0xFFFF

    def pop(self):
        value = self.stack.pop(self.regs["sp"])
        self.regs["sp"] = (self.regs["sp"] + 2) & 0xFFFF
        return value

    def string_at(self, address):
        start = address - LOAD_ADDRESS
        end = self.image.index(b"$", start)
        return self.image[start:end]

    def call_dos(self):
        function = self.get("%ah")
        if function == 0x09:
            self.output += self.string_at(self.get("%dx"))
        elif function == 0x30:
            self.set("%ax", self.dos_major)
        elif function == 0x4C and self.dos_major >= 2:
            self.status = self.get("%al")
            return True
        elif function == 0x4C:
            self.set("%al", 0)
        else:
            raise ModelFault("DOS function %#x" % function)
        return False

    def step(self, mnemonic, operands):
        """Runs one instruction; gives the next address, None to fall
        through, or "end" when the program ended."""
        args = [a.strip() for a in operands.split(",")] if operands else []
        if mnemonic in ("cld", "cli", "sti", "nop"):
            pass
        elif mnemonic == "pushf":
            self.push(self.seen(self.flags))
        elif mnemonic == "popf":
            self.flags = self.pop()
        elif mnemonic == "push":
            self.push(self.get(args[0]))
        elif mnemonic == "pop":
            self.set(args[0], self.pop())
        elif mnemonic == "mov":
            self.set(args[1], self.get(args[0]))
        elif mnemonic in ("and", "or", "xor", "test"):
            a, b = self.get(args[1]), self.get(args[0])
            result = {"and": a & b, "test": a & b, "or": a | b,
                      "xor": a ^ b}[mnemonic]
            self.zero, self.carry = result == 0, False
            if mnemonic != "test":
                self.set(args[1], result)
        elif mnemonic == "cmp":
            a, b = self.get(args[1]), self.get(args[0])
            self.zero, self.carry = a == b, a < b
        elif mnemonic in CONDITIONS:
            if CONDITIONS[mnemonic](self.zero, self.carry):
                return int(args[0], 16)
        elif mnemonic == "jmp":
            return int(args[0], 16)
        elif mnemonic == "int" and args[0] == "$0x21":
            return "end" if self.call_dos() else None
        elif mnemonic == "int" and args[0] == "$0x20":
            self.status = "int 20h"
            return "end"
        else:
            raise ModelFault("instruction %s %s" % (mnemonic, operands))
        return None


def run_start(path, processor, dos_major, limit=200):
    """Runs the program's start on the model.  Gives (machine, address of
    the first instruction that is not 8086 code, or None)."""
    with open(path, "rb") as f:
        image = f.read()
    code = disassemble(path)
    machine = Machine(image, processor, dos_major)
    address = LOAD_ADDRESS
    for _ in range(limit):
        raw, mnemonic, operands = code[address]
        if needs_more_than_8086(raw):
            return machine, address
        following = machine.step(mnemonic, operands)
        if following == "end":
            return machine, None
        address = following if following is not None \
            else address + len(raw)
    raise ModelFault("still running after %d instructions" % limit)


class CpuCheckTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(dosbox.PROGRAM):
            self.fail("%s has not been built" % dosbox.PROGRAM)
        if shutil.which("objdump") is None:
            self.fail("objdump is not installed (apt-get install binutils)")

    def test_start_on_each_processor(self):
        for processor, dos_major, status, output, handed_over in CASES:
            with self.subTest(processor=processor, dos=dos_major):
                machine, newer = run_start(dosbox.PROGRAM, processor,
                                           dos_major)
                if processor != "386":
                    self.assertIsNone(
                        newer, "an instruction that the %s does not have "
                        "runs at %#x" % (processor, newer or 0))
                self.assertEqual(
                    (machine.status, machine.output, newer is not None),
                    (status, output, handed_over))


if __name__ == "__main__":
    unittest.main()
