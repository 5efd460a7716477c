// The ten colour variables of the page, the two built-in palettes, and the rules that turn a
// palette into the root element's custom properties. Pure; theme.svelte.ts applies them.

export const themeColorNames = [
  'bg',
  'bg2',
  'bg3',
  'line',
  'text',
  'muted',
  'accent',
  'ok',
  'warn',
  'err',
] as const;

export type ThemeColorName = (typeof themeColorNames)[number];
export type Palette = Record<ThemeColorName, string>;

/** The label of each colour in the custom-colour grid (German source texts). */
export const themeColorLabels: Record<ThemeColorName, string> = {
  bg: 'Hintergrund und Eingabefelder',
  bg2: 'Seitenleiste und Flächen',
  bg3: 'Schaltflächen',
  line: 'Linien und Rahmen',
  text: 'Text',
  muted: 'Nebentext',
  accent: 'Akzent',
  ok: 'Erfolg',
  warn: 'Warnung',
  err: 'Fehler',
};

export const builtinThemes: Record<'dark' | 'light', Palette> = {
  dark: {
    bg: '#1e1f22',
    bg2: '#26282c',
    bg3: '#2f3136',
    line: '#3a3d43',
    text: '#d8dadf',
    muted: '#8a8f98',
    accent: '#3d8bfd',
    ok: '#4caf7a',
    warn: '#e0a43a',
    err: '#e5534b',
  },
  light: {
    bg: '#ffffff',
    bg2: '#f3f4f6',
    bg3: '#e7e9ed',
    line: '#d4d7dd',
    text: '#1f2328',
    muted: '#6b7280',
    accent: '#2563eb',
    ok: '#1a7f37',
    warn: '#b45309',
    err: '#cf222e',
  },
};

/** Relative luminance of a six-digit hex colour (no gamma correction); 0 for anything else. */
export function luminance(color: string): number {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(String(color).trim());
  if (!m) return 0;
  const n = parseInt(m[1], 16);
  const r = ((n >> 16) & 255) / 255;
  const g = ((n >> 8) & 255) / 255;
  const b = (n & 255) / 255;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function paletteIsDark(palette: Palette): boolean {
  return luminance(palette.bg) < 0.5;
}

function mix(first: string, percent: number, second: string): string {
  return `color-mix(in srgb, ${first} ${percent}%, ${second})`;
}

/** Every property the theme sets on the root element, in the order it sets them. */
export function themeProperties(palette: Palette): Array<[string, string]> {
  const dark = paletteIsDark(palette);
  const props: Array<[string, string]> = themeColorNames.map((n) => [`--${n}`, palette[n]]);
  props.push(['--sel', mix(palette.accent, dark ? 35 : 22, palette.bg)]);
  props.push(['--sel-focus', mix(palette.accent, dark ? 55 : 35, palette.bg)]);
  props.push(['--hover', mix(palette.text, 6, palette.bg)]);
  props.push(['--danger-line', mix(palette.err, 45, palette.bg)]);
  props.push(['--danger-text', dark ? mix(palette.err, 60, '#ffffff') : palette.err]);
  props.push(['color-scheme', dark ? 'dark' : 'light']);
  return props;
}
