import { describe, expect, it } from 'vitest';
import { hasRawBytes, readableName } from './byteNames';

describe('names that are not UTF-8', () => {
  it.each([
    ['valid UTF-8 stays as it is', 'Müller/café.html', 'Müller/café.html', false],
    ['a Latin-1 byte reads as its letter', 'caf\uefe9.html', 'café.html', true],
    ['a folder and a file in one path', 'J\uefe4nner/M\ueffcller.txt', 'Jänner/Müller.txt', true],
    ['0x80..0x9F read as Windows-1252', '\uef80\uef9f\uef9a', '€Ÿš', true],
    ['a byte Windows-1252 leaves undefined keeps its C1 code', 'a\uef81', 'a\u0081', true],
    ['a character beside the escapes is its own', 'x\uef7f\uf000', 'x\uef7f\uf000', false],
    ['astral characters pass', '😀\uefe9', '😀é', true],
  ])('%s', (_why, name, shown, raw) => {
    expect(readableName(name)).toBe(shown);
    expect(hasRawBytes(name)).toBe(raw);
  });

  it('two names one byte apart read apart', () => {
    expect(readableName('caf\uefe9.html')).not.toBe(readableName('caf\uefe8.html'));
  });
});
