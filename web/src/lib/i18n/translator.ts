// The translation rules, free of page state: lookups in a language entry, placeholder filling,
// message patterns and the composing of back-end messages. The reactive layer in
// translate.svelte.ts feeds them the current language.

export interface LanguageEntry {
  code: string;
  name: string;
  strings: Record<string, unknown>;
  builtin?: boolean;
  [member: string]: unknown;
}

export interface MessagePattern {
  /** The key's literal pieces around its placeholders: one more than `names`. */
  literals: string[];
  /** The search table of each literal (its longest proper prefix that is also a suffix). */
  tables: Int32Array[];
  names: string[];
  translation: string;
}

/** Counts the characters the matching looks at, so the work can be bounded without a clock. */
export interface StepCounter {
  steps: number;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;
// Captures that translate themselves again stop here; real messages nest two or three deep.
const MAX_DEPTH = 8;

/** The translation of `key` in `entry`; none for a missing, empty or non-text value. */
export function lookupIn(entry: LanguageEntry | undefined, key: string): string | undefined {
  if (!entry) return undefined;
  if (!Object.prototype.hasOwnProperty.call(entry.strings, key)) return undefined;
  const value = entry.strings[key];
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Replaces each placeholder whose name is a member of `params`; the others stay. */
export function fillPlaceholders(text: string, params: Record<string, unknown>): string {
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

function prefixTable(literal: string): Int32Array {
  const table = new Int32Array(literal.length);
  for (let i = 1, k = 0; i < literal.length; i++) {
    while (k > 0 && literal[i] !== literal[k]) k = table[k - 1];
    if (literal[i] === literal[k]) k++;
    table[i] = k;
  }
  return table;
}

/** Where `literal` first starts in `text` between `from` and `limit`, or -1: one pass, each
 * character looked at a bounded number of times whatever the literal holds. */
function findBetween(
  text: string,
  literal: string,
  table: Int32Array,
  from: number,
  limit: number,
  counter?: StepCounter,
): number {
  for (let i = from, k = 0; i < limit; i++) {
    while (k > 0 && text[i] !== literal[k]) {
      k = table[k - 1];
      if (counter) counter.steps++;
    }
    if (counter) counter.steps++;
    if (text[i] === literal[k]) k++;
    if (k === literal.length) return i - k + 1;
  }
  return -1;
}

/** One pattern per key with a placeholder and a non-empty translation, in strings order. */
export function buildPatterns(entry: LanguageEntry): MessagePattern[] {
  const patterns: MessagePattern[] = [];
  for (const key of Object.keys(entry.strings)) {
    const translation = lookupIn(entry, key);
    if (!translation || !key.includes('{')) continue;
    const names: string[] = [];
    const literals: string[] = [];
    let last = 0;
    for (const m of key.matchAll(PLACEHOLDER)) {
      literals.push(key.slice(last, m.index));
      names.push(m[1]);
      last = m.index! + m[0].length;
    }
    if (names.length === 0) continue;
    literals.push(key.slice(last));
    patterns.push({ literals, tables: literals.map(prefixTable), names, translation });
  }
  return patterns;
}

/**
 * The captures of `pattern` in the whole of `text`, or none. Each placeholder takes at least
 * one character and, from the first on, as few as still let the rest match, which is what a
 * lazy pattern would find; here the literals are found left to right in one pass over the
 * text, so the time grows with the text's length alone, also for placeholders next to each
 * other.
 */
export function matchPattern(
  pattern: MessagePattern,
  text: string,
  counter?: StepCounter,
): string[] | undefined {
  const { literals, tables } = pattern;
  const count = pattern.names.length;
  const head = literals[0];
  const tail = literals[count];
  const end = text.length - tail.length;
  if (counter) counter.steps += head.length + tail.length;
  if (end - head.length < count || !text.startsWith(head) || !text.endsWith(tail)) return undefined;
  const captures: string[] = [];
  let at = head.length;
  for (let i = 1; i < count; i++) {
    const literal = literals[i];
    // At least one character for this capture, and one left for each that follows.
    const found =
      literal === '' ? at + 1 : findBetween(text, literal, tables[i], at + 1, end, counter);
    if (found < 0 || found + literal.length > end - (count - i)) return undefined;
    captures.push(text.slice(at, found));
    at = found + literal.length;
  }
  if (at >= end) return undefined;
  captures.push(text.slice(at, end));
  return captures;
}

/** Translates texts of one language entry; `patterns` gives that entry's compiled patterns. */
export class Translator {
  constructor(
    private entry: LanguageEntry | undefined,
    private patterns: () => MessagePattern[],
    private counter?: StepCounter,
  ) {}

  text(key: string, params?: Record<string, unknown>): string {
    const text = lookupIn(this.entry, key) ?? key;
    return params ? fillPlaceholders(text, params) : text;
  }

  message(value: unknown, depth = 0): string {
    const text = String(value);
    if (!this.entry) return text;
    const exact = lookupIn(this.entry, text);
    if (exact !== undefined) return exact;
    if (depth >= MAX_DEPTH) return text;
    const matched = this.translatePattern(text, depth);
    if (matched) return matched;
    const split = text.indexOf(': ', 1);
    if (split > 0) {
      const head = lookupIn(this.entry, text.slice(0, split));
      if (head !== undefined) return head + ': ' + this.message(text.slice(split + 2), depth + 1);
    }
    return text;
  }

  private translatePattern(text: string, depth: number): string | undefined {
    for (const p of this.patterns()) {
      const m = matchPattern(p, text, this.counter);
      if (!m) continue;
      const captured = new Map<string, string>();
      p.names.forEach((name, i) => {
        if (!captured.has(name)) captured.set(name, m[i]);
      });
      return p.translation.replace(PLACEHOLDER, (whole, name: string) => {
        const capture = captured.get(name);
        if (capture === undefined) return whole;
        // A capture that is the whole text would translate itself again without end.
        return capture === text ? capture : this.message(capture, depth + 1);
      });
    }
    return undefined;
  }
}

/** Merges the answer of lang_list over the built-in entries (the first stays first). */
export function mergePacks(builtin: LanguageEntry[], packs: unknown[]): LanguageEntry[] {
  const byCode = new Map<string, LanguageEntry>();
  for (const entry of builtin) byCode.set(entry.code, entry);
  for (const pack of packs) {
    if (!pack || typeof pack !== 'object') continue;
    const p = pack as Record<string, unknown>;
    if (typeof p.code !== 'string' || !p.strings || typeof p.strings !== 'object') continue;
    const old = byCode.get(p.code);
    const strings = { ...(old?.strings ?? {}), ...(p.strings as Record<string, unknown>) };
    const name = typeof p.name === 'string' && p.name !== '' ? p.name : old ? old.name : p.code;
    const entry: LanguageEntry = { ...p, code: p.code, name, strings };
    if (p.builtin !== true) delete entry.builtin;
    byCode.set(p.code, entry);
  }
  return [...byCode.values()];
}

/** The locale for dates and times: "de-CH" for German, else the code when the platform takes it. */
export function localeFor(lang: string): string {
  if (lang === 'de') return 'de-CH';
  try {
    return Intl.getCanonicalLocales(lang).length > 0 ? lang : 'en';
  } catch {
    return 'en';
  }
}
