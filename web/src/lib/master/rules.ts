// The page's checks of a new password before it is sent: at least 8 characters (UTF-16 code
// units, the web view's own length) and the repetition equal to it. Pure.

export const MIN_PASSWORD = 8;

/** The German source text of the first problem of a new password, or none. */
export function newPasswordProblem(password: string, repeated: string): string | undefined {
  if (password.length < MIN_PASSWORD) return 'Mindestens 8 Zeichen';
  if (password !== repeated) return 'Die Passwörter stimmen nicht überein';
  return undefined;
}
