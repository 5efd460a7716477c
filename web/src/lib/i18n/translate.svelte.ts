// The page's translation layer: the offered languages (built-in ones with the installed packs
// merged over them) and the lookups every view uses. Reading `translate` inside markup makes
// that markup follow changes of the language and of the packs.
import { invoke } from '$lib/shell';
import { prefs } from '$lib/state/prefs.svelte';
import { builtinEnglish } from './english';
import {
  Translator,
  buildPatterns,
  localeFor,
  mergePacks,
  type LanguageEntry,
  type MessagePattern,
} from './translator';

export const builtinPacks: LanguageEntry[] = [
  { code: 'de', name: 'Deutsch', strings: {}, builtin: true },
  { code: 'en', name: 'English', strings: builtinEnglish, builtin: true },
];

// Replaced whole by every load; the tables themselves are never changed in place.
let langPacks = $state.raw<LanguageEntry[]>(builtinPacks.slice());

/** The offered languages; markup that reads them follows every load. */
export function languagePacks(): LanguageEntry[] {
  return langPacks;
}

const patternCache = new Map<string, MessagePattern[]>();

function currentEntry(): LanguageEntry | undefined {
  return langPacks.find((entry) => entry.code === prefs.lang);
}

function translator(): Translator {
  const entry = currentEntry();
  return new Translator(entry, () => {
    if (!entry) return [];
    let patterns = patternCache.get(entry.code);
    if (!patterns || patterns.length === 0) {
      patterns = buildPatterns(entry);
      patternCache.set(entry.code, patterns);
    }
    return patterns;
  });
}

/** The page's own text `key` in the current language, with its placeholders filled. */
export function translate(key: string, params?: Record<string, unknown>): string {
  return translator().text(key, params);
}

/** A message of the back end (or any value) in the current language. */
export function translateMessage(value: unknown): string {
  return translator().message(value);
}

/** Reads the installed packs again; a failure leaves only the built-in languages. */
export async function loadLanguagePacks(): Promise<void> {
  patternCache.clear();
  try {
    const packs = await invoke<unknown[]>('lang_list');
    langPacks = mergePacks(builtinPacks, Array.isArray(packs) ? packs : []);
  } catch {
    langPacks = builtinPacks.slice();
  }
  patternCache.clear();
}

/** The locale for dates and times of the current language. */
export function uiLocale(): string {
  return localeFor(prefs.lang);
}

export { translate as t };
