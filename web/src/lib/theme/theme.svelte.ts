// Applying the theme to the document root, and saving the preferences (which re-applies it).
import { prefs } from '$lib/state/prefs.svelte';
import { saveLayout } from '$lib/state/layout';
import { builtinThemes, paletteIsDark, themeProperties, type Palette } from './palettes';

/** The palette in force: the custom colours for the theme "custom", else the built-in one. */
export function activePalette(): Palette {
  if (prefs.theme === 'custom') return prefs.custom;
  return builtinThemes[prefs.theme === 'light' ? 'light' : 'dark'];
}

export function isDarkTheme(): boolean {
  return paletteIsDark(activePalette());
}

export function applyTheme(): void {
  if (typeof document === 'undefined') return;
  const style = document.documentElement.style;
  for (const [name, value] of themeProperties(activePalette())) style.setProperty(name, value);
}

/** Stores a plain snapshot of the whole preferences record, then applies the theme. */
export function savePrefs(): void {
  saveLayout('prefs', $state.snapshot(prefs));
  applyTheme();
}
