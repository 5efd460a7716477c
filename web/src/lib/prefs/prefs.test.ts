import { describe, expect, it } from 'vitest';
import { languageLabel, masterChangeDisabled, masterChangeProblem, serviceHost } from './prefs';

describe('masterChangeProblem', () => {
  it.each([
    ['', '', undefined],
    ['1234567', '1234567', 'Mindestens 8 Zeichen'],
    ['12345678', '1234567x', 'Die Passwörter stimmen nicht überein'],
    ['', 'vergessen', 'Die Passwörter stimmen nicht überein'],
    ['12345678', '12345678', undefined],
  ])('%j / %j', (password, repeated, problem) => {
    expect(masterChangeProblem(password, repeated)).toBe(problem);
  });
});

describe('masterChangeDisabled', () => {
  it.each([
    [false, 'alt', '', 'neu@example.com', false],
    [false, 'alt', 'neuesPasswort', '', false],
    [false, 'alt', '', '   ', true],
    [false, '', 'neuesPasswort', '', true],
    [true, 'alt', 'neuesPasswort', '', true],
  ])('running %j, current %j, new %j, e-mail %j', (running, current, password, email, disabled) => {
    expect(masterChangeDisabled(running, current, password, email)).toBe(disabled);
  });
});

describe('labels', () => {
  it('marks installed packs and keeps built-in names bare', () => {
    const pack = { code: 'fr', name: 'Français', strings: {} };
    expect(languageLabel(pack, 'Language pack')).toBe('Français (Language pack)');
    expect(languageLabel({ ...pack, code: 'de', name: 'Deutsch', builtin: true }, 'x')).toBe(
      'Deutsch',
    );
  });

  it('names the host of the service address', () => {
    expect(serviceHost('https://service.example.com:8443/api')).toBe('service.example.com:8443');
    expect(serviceHost('kein url')).toBe('kein url');
  });
});
