// The preferences record `prefs`: reactive page state that every view reads directly, loaded
// once from the layout key "prefs". English until a language has been chosen explicitly.
import { builtinThemes, type Palette } from '$lib/theme/palettes';
import { loadLayout } from './layout';

export interface Prefs {
  theme: 'dark' | 'light' | 'custom';
  custom: Palette;
  lang: string;
  langChosen?: boolean;
  sidebar: 'right' | 'left';
  panes: 'both' | 'remote' | 'local';
  serverSide: 'left' | 'right';
  updateCheck: boolean;
  [field: string]: unknown;
}

/** The preferences from a stored record (any value; a non-object counts as empty). */
export function prefsFrom(stored: unknown): Prefs {
  const s = stored && typeof stored === 'object' ? (stored as Record<string, unknown>) : {};
  const out: Prefs = {
    theme: 'dark',
    custom: { ...builtinThemes.dark },
    lang: 'en',
    sidebar: 'right',
    panes: 'both',
    serverSide: 'left',
    updateCheck: true,
    ...s,
  };
  out.lang = s.langChosen === true && typeof s.lang === 'string' && s.lang !== '' ? s.lang : 'en';
  const custom = s.custom && typeof s.custom === 'object' ? s.custom : {};
  out.custom = { ...builtinThemes.dark, ...(custom as Partial<Palette>) };
  return out;
}

export const prefs: Prefs = $state(prefsFrom(loadLayout<unknown>('prefs', {})));
