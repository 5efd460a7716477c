import { describe, expect, it } from 'vitest';
import { builtinEnglish, builtinEnglishEntries } from './english';
import { Translator, buildPatterns, localeFor, mergePacks, type LanguageEntry } from './translator';

const en: LanguageEntry = { code: 'en', name: 'English', strings: builtinEnglish, builtin: true };
const de: LanguageEntry = { code: 'de', name: 'Deutsch', strings: {}, builtin: true };

function translatorFor(entry: LanguageEntry | undefined) {
  const patterns = entry ? buildPatterns(entry) : [];
  return new Translator(entry, () => patterns);
}

describe('translateMessage in English', () => {
  const t = translatorFor(en);
  it.each([
    ['Server meldet: 550 Permission denied', 'Server reports: 550 Permission denied'],
    ['«neu.txt» existiert bereits', '«neu.txt» already exists'],
    [
      'Login ok, aber Site-Root /www nicht lesbar: Server meldet: 550 No access',
      'Login OK, but site root /www is not readable: Server reports: 550 No access',
    ],
    ['Sync-Historie: Zugriff verweigert', 'Sync history: Zugriff verweigert'],
    ['«Dateien» existiert bereits', '«Files» already exists'],
    // The first matching pattern in table order wins over the later "Lese {dir}".
    ['Lese Server: /htdocs', 'Reading server: /htdocs'],
    [
      'Ungültiges JSON: expected value at line 1 column 1',
      'Invalid JSON: expected value at line 1 column 1',
    ],
    [
      'Zufallsquelle nicht verfügbar: Bad address (os error 14)',
      'Random source unavailable: Bad address (os error 14)',
    ],
    ['Befehl git_push ist abgebrochen: bad_alloc', 'Command git_push was aborted: bad_alloc'],
    ['Ungültige ID', 'Invalid ID'],
    [
      'Passwort speichern fehlgeschlagen: Schlüsselbund gesperrt',
      'Saving the password failed: Keyring locked',
    ],
    [
      'Schlüsselbund nicht erreichbar: The name org.freedesktop.secrets was not provided',
      'Keyring not reachable: The name org.freedesktop.secrets was not provided',
    ],
    [
      'Lokaler Dateifehler: /home/a/site/x.bin: No space left on device (os error 28)',
      'Local file error: /home/a/site/x.bin: No space left on device (os error 28)',
    ],
    ['Interner Fehler: std::bad_alloc', 'Internal error: std::bad_alloc'],
    // The head before the first ": " decides; later parts are not tried.
    ['Unbekannt: Server meldet: 500', 'Unbekannt: Server meldet: 500'],
    [': Server meldet', ': Server meldet'],
    ['nichts davon', 'nichts davon'],
  ])('%s', (input, expected) => {
    expect(t.message(input)).toBe(expected);
  });

  it('turns any value into text first', () => {
    expect(t.message(42)).toBe('42');
  });
});

describe('translate', () => {
  it('fills named placeholders after the lookup and leaves unknown ones', () => {
    const t = translatorFor(en);
    expect(t.text('{n} von {total} gewählt', { n: 3, total: 10 })).toBe('3 of 10 selected');
    expect(t.text('{n} aktiv')).toBe('{n} active');
    expect(t.text('{n} aktiv', { m: 1 })).toBe('{n} active');
  });

  it('answers German unchanged, placeholders still filled, for the language de', () => {
    const t = translatorFor(de);
    expect(t.text('{n} aktiv', { n: 2 })).toBe('2 aktiv');
    expect(t.message('Server meldet: 550')).toBe('Server meldet: 550');
  });
});

describe('packs that could loop or carry odd values', () => {
  it('stops a key made of a placeholder alone from translating its own capture', () => {
    const t = translatorFor({ code: 'x', name: 'X', strings: { '{a}': '<{a}>' } });
    expect(t.message('hallo')).toBe('<hallo>');
  });

  it('bounds the depth of captures that keep matching', () => {
    const t = translatorFor({ code: 'x', name: 'X', strings: { '{a}!': '{a}?' } });
    expect(t.message('a!!!!!!!!!!!!!!!!!!!!')).toMatch(/\?$/);
  });

  // Each row: why, the pack's strings, the text, and what it becomes. The work is counted in
  // characters looked at, and must stay within a fixed multiple of the text's length.
  const hostile: [string, Record<string, string>, string, string][] = [
    [
      'adjacent placeholders, no match',
      { '{a}{b}{c}{d}{e}{f}!': '{f}{e}{d}{c}{b}{a}?' },
      'x'.repeat(50_000),
      'x'.repeat(50_000),
    ],
    [
      'adjacent placeholders, each takes as little as it can',
      { '{a}{b}{c}{d}{e}{f}!': '{f}|{e}|{d}|{c}|{b}|{a}?' },
      'abcde' + 'f'.repeat(50_000) + '!',
      'f'.repeat(50_000) + '|e|d|c|b|a?',
    ],
    [
      'literals that repeat inside the text',
      { '{a}x{b}x{c}x{d}!': '{d}{c}{b}{a}' },
      'x'.repeat(50_000),
      'x'.repeat(50_000),
    ],
    [
      'a literal whose search would restart at every character',
      { '{a}aaaaaaaaab{b}': '[{a}|{b}]' },
      'a'.repeat(50_000) + 'b' + 'c',
      '[' + 'a'.repeat(50_000 - 9) + '|c]',
    ],
    [
      'many placeholder keys against a long text',
      Object.fromEntries(
        Array.from({ length: 50 }, (_, i) => [`{a}${i}{b}{c}:{d}`, `<${i}>`] as const),
      ),
      '1'.repeat(50_000),
      '1'.repeat(50_000),
    ],
  ];
  it.each(hostile)('translates in steps linear in the text: %s', (_why, strings, text, out) => {
    const counter = { steps: 0 };
    const entry: LanguageEntry = { code: 'x', name: 'X', strings };
    const patterns = buildPatterns(entry);
    const t = new Translator(entry, () => patterns, counter);
    expect(t.message(text)).toBe(out);
    // Every pattern looks at each character a few times, at each of the (at most 8) depths.
    const bound = 4 * 9 * patterns.length * (text.length + 64);
    expect(counter.steps).toBeLessThanOrEqual(bound);
  });

  it('finds the same captures as before for keys with literals between placeholders', () => {
    const t = translatorFor({
      code: 'x',
      name: 'X',
      strings: { 'von {a} nach {b} und {c}': '{c}/{b}/{a}', '«{x}»{y}': '{y}{x}' },
    });
    expect(t.message('von a nach b nach c und d und e')).toBe('d und e/b nach c/a');
    expect(t.message('«a»»b')).toBe('»ba');
    expect(t.message('von  nach b und c')).toBe('von  nach b und c');
  });

  it('treats a value that is not a text as missing', () => {
    const t = translatorFor({ code: 'x', name: 'X', strings: { Dateien: 5, Git: '' } });
    expect(t.text('Dateien')).toBe('Dateien');
    expect(t.message('Git')).toBe('Git');
  });
});

describe('mergePacks', () => {
  it('overlays an en pack on the built-in table, keeping its place and name', () => {
    const merged = mergePacks([de, en], [{ code: 'en', strings: { Dateien: 'Docs' } }]);
    expect(merged.map((e) => e.code)).toEqual(['de', 'en']);
    expect(merged[1].name).toBe('English');
    expect(merged[1].builtin).toBeUndefined();
    const t = translatorFor(merged[1]);
    expect(t.text('Dateien')).toBe('Docs');
    expect(t.text('Protokoll')).toBe('Log');
  });

  it('appends new codes, named by the pack or else by the code, and skips non-packs', () => {
    const merged = mergePacks(
      [de, en],
      [
        { code: 'fr', name: 'Français', strings: {}, extra: 1 },
        { code: 'it', name: '', strings: {} },
        7,
      ],
    );
    expect(merged.map((e) => [e.code, e.name])).toEqual([
      ['de', 'Deutsch'],
      ['en', 'English'],
      ['fr', 'Français'],
      ['it', 'it'],
    ]);
    expect(merged[2].extra).toBe(1);
  });
});

describe('localeFor', () => {
  it.each([
    ['de', 'de-CH'],
    ['en', 'en'],
    ['pt-BR', 'pt-BR'],
    ['a b', 'en'],
  ])('%s gives %s', (lang, locale) => expect(localeFor(lang)).toBe(locale));
});

describe('the built-in English table', () => {
  it('has unique keys, no empty text, and the same placeholder names on both sides', () => {
    const names = (s: string) => [...s.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
    expect(new Set(builtinEnglishEntries.map(([k]) => k)).size).toBe(builtinEnglishEntries.length);
    for (const [key, english] of builtinEnglishEntries) {
      expect(english, key).not.toBe('');
      expect(names(english), key).toEqual(names(key));
    }
  });
});
