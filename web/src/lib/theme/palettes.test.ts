import { describe, expect, it } from 'vitest';
import { builtinThemes, luminance, paletteIsDark, themeProperties } from './palettes';

describe('luminance', () => {
  it.each([
    ['#ffffff', 1],
    ['000000', 0],
    ['  #FF0000 ', 0.2126],
    ['#fff', 0],
    ['', 0],
    ['#gggggg', 0],
  ])('%s is %s', (color, value) => expect(luminance(color)).toBeCloseTo(value, 6));
});

describe('themeProperties', () => {
  it('mixes the dark forms for a dark background, also one just under 0.5', () => {
    const palette = { ...builtinThemes.light, bg: '#7f7f7f' };
    expect(luminance(palette.bg)).toBeLessThan(0.5);
    const props = Object.fromEntries(themeProperties(palette));
    expect(props['--sel']).toBe('color-mix(in srgb, #2563eb 35%, #7f7f7f)');
    expect(props['--danger-text']).toBe('color-mix(in srgb, #cf222e 60%, #ffffff)');
    expect(props['color-scheme']).toBe('dark');
  });

  it('uses the light forms and the error colour itself for a light background', () => {
    const props = Object.fromEntries(themeProperties(builtinThemes.light));
    expect(props['--bg']).toBe('#ffffff');
    expect(props['--sel-focus']).toBe('color-mix(in srgb, #2563eb 35%, #ffffff)');
    expect(props['--danger-text']).toBe('#cf222e');
    expect(props['color-scheme']).toBe('light');
  });

  it('counts an unreadable custom background as dark', () => {
    expect(paletteIsDark({ ...builtinThemes.light, bg: '' })).toBe(true);
  });
});
