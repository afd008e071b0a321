use proc_macro::TokenStream;
use proc_macro2::Span;
use quote::quote;
use syn::spanned::Spanned;
use syn::{parse_macro_input, Data, DeriveInput, Expr, ExprLit, Fields, Lit};

/// `positive!(EXPR)`: an integer literal is checked now, anything else in a
/// const block; the value comes back as a `u64` constant.
#[proc_macro]
pub fn positive(input: TokenStream) -> TokenStream {
    let expr = parse_macro_input!(input as Expr);
    if let Expr::Lit(ExprLit { lit: Lit::Int(int), .. }) = &expr {
        return match int.base10_parse::<u64>() {
            Ok(0) => syn::Error::new(int.span(), "expected a positive value").to_compile_error().into(),
            Ok(value) => quote!(#value).into(),
            Err(error) => error.to_compile_error().into(),
        };
    }
    let span = expr.span();
    quote::quote_spanned! {span=>
        const {
            let value: u64 = #expr;
            assert!(value > 0, "expected a positive value");
            value
        }
    }
    .into()
}

/// `#[derive(FieldNames)]`: `const FIELD_NAMES: &[&str]` with the names of
/// a struct's named fields.
#[proc_macro_derive(FieldNames)]
pub fn field_names(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let fields = match &input.data {
        Data::Struct(data) => match &data.fields {
            Fields::Named(named) => named.named.iter().map(|f| f.ident.clone().unwrap()).collect::<Vec<_>>(),
            _ => Vec::new(),
        },
        _ => {
            return syn::Error::new(Span::call_site(), "FieldNames needs a struct")
                .to_compile_error()
                .into()
        }
    };
    let names = fields.iter().map(|f| f.to_string());
    let name = &input.ident;
    let (impl_generics, type_generics, where_clause) = input.generics.split_for_impl();
    quote! {
        impl #impl_generics #name #type_generics #where_clause {
            pub const FIELD_NAMES: &'static [&'static str] = &[#(#names),*];
        }
    }
    .into()
}
